// 4. The labels of the page's window and of its web view.
(function () {
  Object.defineProperty(window[__TEMPLATE_page_bridge__], 'labels', {
    value: Object.freeze({ window: __TEMPLATE_window_label__, webview: __TEMPLATE_webview_label__ }),
    enumerable: true,
  });
})();
