// Small stand-ins of the two CAPTCHA providers' scripts, served on loopback, that follow the
// providers' calling conventions: the Alibaba Cloud popup's globals and Turnstile's explicit
// rendering.
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';

const aliyun = `
(function () {
  window.__aliyun = { loads: (window.__aliyun ? window.__aliyun.loads : 0) + 1, configAtLoad: JSON.parse(JSON.stringify(window.AliyunCaptchaConfig || null)), calls: [], destroyed: 0, globalDestroyed: 0 };
  window.initAliyunCaptcha = async function (options) {
    window.__aliyun.calls.push(options);
    var mask = document.createElement('div'); mask.id = 'aliyunCaptcha-mask'; document.body.appendChild(mask);
    var popup = document.createElement('div'); popup.id = 'aliyunCaptcha-window-popup'; document.body.appendChild(popup);
    options.getInstance({ destroy: function () { window.__aliyun.destroyed += 1; } });
    window.__aliyun.solve = function (param) { return options.captchaVerifyCallback(param); };
  };
  window.destroyCaptcha = function () { window.__aliyun.globalDestroyed += 1; };
})();
`;

const turnstile = `
(function () {
  var next = 0;
  window.__turnstile = { renders: [], removed: [] };
  window.turnstile = {
    render: function (element, options) {
      next += 1;
      element.setAttribute('data-widget', String(next));
      window.__turnstile.renders.push(options);
      return String(next);
    },
    remove: function (id) { window.__turnstile.removed.push(id); },
  };
})();
`;

/**
 * Runs the scripts the page appends to its head in the test's own global (jsdom would run them
 * in a context of its own): fetched from their address, evaluated, then `load`; a refused fetch
 * fires `error`, as a browser does for a blocked script.
 */
export function runAppendedScripts(): () => void {
  const observer = new MutationObserver((records) => {
    for (const record of records) {
      for (const node of record.addedNodes) {
        if (!(node instanceof HTMLScriptElement) || !node.src) continue;
        void fetch(node.src).then(
          async (response) => {
            if (!response.ok) throw new Error(`HTTP ${response.status}`);
            new Function(await response.text())();
            node.dispatchEvent(new Event('load'));
          },
          () => node.dispatchEvent(new Event('error')),
        ).catch(() => node.dispatchEvent(new Event('error')));
      }
    }
  });
  observer.observe(document.head, { childList: true });
  return () => observer.disconnect();
}

export interface FakeProviders {
  aliyun: string;
  turnstile: string;
  missing: string;
  close: () => Promise<void>;
}

export async function serveFakeProviders(): Promise<FakeProviders> {
  const server: Server = createServer((req, res) => {
    const body = req.url?.startsWith('/aliyun.js') ? aliyun : req.url?.startsWith('/turnstile.js') ? turnstile : null;
    if (body === null) {
      res.writeHead(404).end();
      return;
    }
    res.writeHead(200, { 'Content-Type': 'text/javascript' }).end(body);
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  const base = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  return {
    aliyun: `${base}/aliyun.js`,
    turnstile: `${base}/turnstile.js?render=explicit`,
    missing: `${base}/blocked.js`,
    close: () => new Promise<void>((resolve) => server.close(() => resolve())),
  };
}
