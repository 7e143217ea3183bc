// 1. window.ipc: hands one text to the host's script-message handler. The
// handler is captured now, before any script of the page can replace it.
(function () {
  const handler = window.webkit.messageHandlers[__TEMPLATE_message_handler__];
  const post = handler.postMessage.bind(handler);
  Object.defineProperty(window, 'ipc', {
    value: Object.freeze({
      postMessage(text) {
        post(text);
      },
    }),
  });
})();
