// 2. The presence flag, and the bridge object with an empty extension
// registry. Both are read-only, hidden from enumeration and permanent.
(function () {
  Object.defineProperty(window, __TEMPLATE_presence_flag__, { value: true });
  if (window[__TEMPLATE_page_bridge__]) return;
  const bridge = {};
  Object.defineProperty(bridge, 'extensions', { value: {}, enumerable: true });
  Object.defineProperty(window, __TEMPLATE_page_bridge__, { value: bridge });
})();
