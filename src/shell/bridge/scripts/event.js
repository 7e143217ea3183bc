// 8. Forgetting a listener: its entry and its callback.
const bridge = window[__TEMPLATE_page_bridge__];
Object.defineProperty(window, __TEMPLATE_event_listeners__, {
  value: Object.freeze({
    unregister_listener(event, id) {
      const named = bridge.event_listeners[event];
      if (!named || !(id in named)) return;
      bridge.forget_callback(named[id]);
      delete named[id];
    },
  }),
});
