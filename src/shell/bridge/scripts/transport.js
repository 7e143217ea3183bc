// 3. The transport: carries one request to the host, over the request
// scheme while it works in this page, else over the message handler.
(function () {
  const bridge = window[__TEMPLATE_page_bridge__];
  const key = __TEMPLATE_invoke_key__;
  const hook = __TEMPLATE_serialization_hook__;
  // Captured before the page's own scripts run, which may wrap them.
  const fetch = window.fetch.bind(window);
  const stringify = JSON.stringify;
  const text_encoder = new TextEncoder();
  const encode = text_encoder.encode.bind(text_encoder);
  let scheme_failed = false;

  function replacer(name, value) {
    if (value instanceof Map) return Object.fromEntries(value);
    if (value instanceof Uint8Array) return Array.from(value);
    if (value instanceof ArrayBuffer) return Array.from(new Uint8Array(value));
    if (value !== null && typeof value === 'object' && typeof value[hook] === 'function') return value[hook]();
    return value;
  }
  const to_json = (value) => stringify(value, replacer);

  function is_binary(payload) {
    return payload instanceof ArrayBuffer || ArrayBuffer.isView(payload) || Array.isArray(payload);
  }

  async function read_answer(response) {
    const type = (response.headers.get('Content-Type') || '').split(',')[0];
    if (type === 'application/json') return response.json();
    if (type === 'text/plain') return response.text();
    return response.arrayBuffer();
  }

  // The bytes fetch would send for the payload: buffers as they are, an
  // array as its text, anything else as JSON text (none for undefined).
  function body_of(payload, binary) {
    if (payload instanceof ArrayBuffer || ArrayBuffer.isView(payload)) return payload;
    const text = binary ? String(payload) : to_json(payload);
    return encode(text === undefined ? '' : text);
  }

  function send_by_scheme(message) {
    const binary = is_binary(message.payload);
    const body = body_of(message.payload, binary);
    const headers = new Headers((message.options && message.options.headers) || {});
    headers.set('Content-Type', binary ? 'application/octet-stream' : 'application/json');
    headers.set(__TEMPLATE_callback_header__, String(message.callback));
    headers.set(__TEMPLATE_error_header__, String(message.error));
    headers.set(__TEMPLATE_key_header__, key);
    // The host tells an empty body from one the engine dropped by it.
    headers.set(__TEMPLATE_body_length_header__, String(body.byteLength));
    const url = __TEMPLATE_request_scheme__ + '://localhost/' + encodeURIComponent(message.cmd);
    fetch(url, { method: 'POST', body, headers })
      .then(async (response) => {
        const ok = response.headers.get(__TEMPLATE_result_header__) === 'ok';
        return [ok ? message.callback : message.error, await read_answer(response)];
      })
      // A throwing callback must not count as a failed transport.
      .then(([id, value]) => bridge.run_callback(id, value),
        (error) => {
          console.warn('[kestrova] the request scheme failed; using the message handler', error);
          scheme_failed = true;
          send_by_message(message);
        });
  }

  function send_by_message(message) {
    const options = Object.assign({}, message.options, { customProtocolIpcBlocked: scheme_failed });
    window.ipc.postMessage(to_json({
      cmd: message.cmd,
      callback: message.callback,
      error: message.error,
      payload: message.payload,
      options,
      [__TEMPLATE_key_field__]: key,
    }));
  }

  Object.defineProperty(bridge, 'send', {
    value: (message) => (scheme_failed ? send_by_message(message) : send_by_scheme(message)),
    enumerable: true,
  });
})();
