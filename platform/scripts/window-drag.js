// Elements marked with the attribute data-tovimar-drag-region move their window when pressed
// with the primary button (the window's own children that are controls keep their clicks).
(function () {
  'use strict';
  document.addEventListener(
    'mousedown',
    function (event) {
      if (event.button !== 0 || event.detail > 1) return;
      var target = event.target;
      if (!(target instanceof Element) || !target.closest('[data-tovimar-drag-region]')) return;
      if (target.closest('button, input, textarea, select, a, [contenteditable]')) return;
      var ipc = window.__TOVIMAR_IPC__;
      if (!ipc) return;
      event.preventDefault();
      ipc.invoke('plugin:window|start_dragging', {}).catch(function () {});
    },
    true,
  );
})();
