// The screen as text on the page. A drag over the canvas selects text cells (the
// program inverts them on the canvas only, host/text_selection.h); Ctrl+C, which
// no program of the system uses, copies the selection, or the whole screen, as
// UTF-8; and a live region tells a screen reader what the screen says now
// (host/web/live_text.h), in the program's own words.
'use strict';

// `program()` gives the running module, or null; `keyboard` is zebKeys's.
function zebText(canvas, live, input, keyboard, program) {
  // A point of the canvas in its own (device) pixels, which hold the program's frame.
  const at = (e) => {
    const r = canvas.getBoundingClientRect();
    return [Math.floor((e.clientX - r.left) * canvas.width / r.width),
      Math.floor((e.clientY - r.top) * canvas.height / r.height)];
  };
  const mouse = (what, e) => {
    const M = program();
    if (M) M._zeb_mouse(what, ...at(e));
  };
  canvas.addEventListener('pointerdown', (e) => {
    if (e.button !== 0) return;
    canvas.setPointerCapture(e.pointerId);
    mouse(0, e);
  });
  canvas.addEventListener('pointermove', (e) => {
    if (canvas.hasPointerCapture(e.pointerId)) mouse(1, e);
  });
  canvas.addEventListener('pointerup', (e) => {
    if (e.button === 0) mouse(2, e);
  });

  const text = () => {
    const M = program();
    return M ? M.UTF8ToString(M._zeb_copy_text()) : '';
  };
  // The screen's copy, unless the user copies text of the page or of a form field.
  const ours = () => {
    const a = document.activeElement;
    const chosen = window.getSelection();
    return !keyboard.edited(a) && (!chosen || chosen.toString() === '' || a === input);
  };
  let copied = false;
  // Chromium offers Copy with nothing selected only when a page says it copies.
  document.addEventListener('beforecopy', (e) => { if (ours()) e.preventDefault(); });
  document.addEventListener('copy', (e) => {
    if (!ours()) return;
    e.clipboardData.setData('text/plain', text());
    e.preventDefault();
    copied = true;
  });
  // A browser that sent no copy event for the key: the clipboard's own call.
  document.addEventListener('keydown', (e) => {
    if (!keyboard.copyKey(e) || !ours()) return;
    copied = false;
    setTimeout(() => {
      if (!copied && navigator.clipboard) navigator.clipboard.writeText(text()).catch(() => {});
    });
  }, true);

  return {
    // The lines to be said, one element each.
    say(lines) {
      live.replaceChildren(...lines.split('\n').map((line) => {
        const p = document.createElement('p');
        p.textContent = line;
        return p;
      }));
    },
  };
}
