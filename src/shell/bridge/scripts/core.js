// 5. The bridge core: the mode, the dispatcher, the callback table with
// request and local_file_url, and event delivery.
(function () {
  if (__TEMPLATE_freeze_object_prototype__) Object.freeze(Object.prototype);

  const bridge = window[__TEMPLATE_page_bridge__];
  const define = (name, value) => Object.defineProperty(bridge, name, { value, enumerable: true });
  const callbacks = new Map();

  define('mode', Object.freeze({ pattern: 'brownfield' }));
  define('dispatch', Object.freeze((message) => bridge.send(message)));
  define('callbacks', callbacks);

  function new_id() {
    const id = new Uint32Array(1);
    do {
      crypto.getRandomValues(id);
    } while (callbacks.has(id[0]));
    return id[0];
  }

  define('register_callback', (callback, once) => {
    const id = new_id();
    callbacks.set(id, once ? (data) => {
      callbacks.delete(id);
      return callback(data);
    } : callback);
    return id;
  });
  define('forget_callback', (id) => {
    callbacks.delete(id);
  });
  define('run_callback', (id, data) => {
    const callback = callbacks.get(id);
    if (callback) {
      callback(data);
    } else {
      console.warn(`[kestrova] no callback with id ${id}`);
    }
  });

  define('request', (command, payload = {}, options) => new Promise((resolve, reject) => {
    const callback = bridge.register_callback((value) => {
      bridge.forget_callback(error);
      resolve(value);
    }, true);
    const error = bridge.register_callback((value) => {
      bridge.forget_callback(callback);
      reject(value);
    }, true);
    bridge.dispatch({ cmd: command, callback, error, payload, options });
  }));

  define('local_file_url', (path, scheme = 'asset') => `${scheme}://localhost/${encodeURIComponent(path)}`);

  // Listeners by event name, then listener id: the callback id of each. The
  // host adds them when a page listens through the event commands.
  const listeners = Object.create(null);
  define('event_listeners', listeners);
  define('add_listener', (event, id, callback) => {
    (listeners[event] || (listeners[event] = Object.create(null)))[id] = callback;
  });
  define('deliver_event', (data, ids) => {
    const named = listeners[data.event];
    if (!named) return;
    for (const id of ids) {
      if (!(id in named)) continue;
      // Each listener gets its own event, so one it keeps still names it.
      bridge.run_callback(named[id], Object.assign({}, data, { id }));
    }
  });
})();
