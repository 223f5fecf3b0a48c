// The page's keyboard: the DOM's key, composition and paste events of the hidden
// input become events for the program (page.cpp reads them). Keys go to the PC
// wherever the focus is, but for a form field of the page being edited.
'use strict';

// `push(event)` hands one event to the program; returns what zeb.js needs of it.
function zebKeys(input, canvas, push) {
  const held = new Set();  // codes sent down and not yet up

  // A Mac's Option is its layout's AltGr (German Option+L is @), and browsers
  // there do not say AltGraph: Option giving an ASCII sign counts as AltGr. Where
  // it gives a letter or no ASCII (Option+F is ƒ) it stays Alt, as DOS knows it.
  const mac = /^(Mac|iP)/.test(navigator.platform || '');
  const optionSign = (e) => mac && e.altKey && !e.ctrlKey && !e.metaKey && /^[!-/:-@[-`{-~]$/.test(e.key);
  // What getModifierState says is held, as page.cpp reads it (host::web::held).
  const mods = (e) => (e.getModifierState('Shift') ? 1 : 0) | (e.getModifierState('Control') ? 2 : 0) |
    (e.getModifierState('Alt') ? 4 : 0) | (e.getModifierState('AltGraph') || optionSign(e) ? 8 : 0);
  const send = (down, e, key) => {
    if (down) held.add(e.code); else held.delete(e.code);
    push((down ? 'k' : 'u') + mods(e).toString(16).padStart(2, '0') + e.code + '\t' + key);
  };
  const latin = (key) => [...key].every((c) => c < '\x80');
  // Ctrl and a letter, by the letter, or by the key's place on another script.
  const ctrlLetter = (e, letter) => e.ctrlKey && !e.altKey && !e.getModifierState('AltGraph') &&
    (e.key.toUpperCase() === letter || (!latin(e.key) && e.code === 'Key' + letter));
  // Ctrl+V is the page's paste, as it is the window's: the browser's own paste
  // comes as a paste event. Ctrl+C is the page's copy (text.js), as it is the window's.
  const pasteKey = (e) => ctrlLetter(e, 'V');
  const copyKey = (e) => ctrlLetter(e, 'C');

  function keydown(e) {
    // The input method has the key; only the modifiers' state goes on, so that one
    // it swallows the release of is let go inside the PC.
    if (e.isComposing || e.keyCode === 229) {
      send(true, e, 'Process');
      return;
    }
    if (pasteKey(e) || copyKey(e)) return;
    send(true, e, e.key);
    // A character outside ASCII goes on into the input, and comes back as text.
    const other = [...e.key].length === 1 && !latin(e.key);
    if (!other || ((e.ctrlKey || e.altKey) && !e.getModifierState('AltGraph'))) e.preventDefault();
  }
  function keyup(e) {
    send(false, e, e.key);
    e.preventDefault();
  }
  input.addEventListener('keydown', keydown);
  input.addEventListener('keyup', keyup);

  // A key pressed while a button or the page has the focus is the PC's too (a
  // button clicked last must not fire again on Enter or Space); the focus goes
  // back to the keyboard. A field being edited keeps its keys.
  const NOT_EDITED = ['button', 'checkbox', 'radio', 'file', 'submit', 'reset', 'range', 'color', 'image'];
  const edited = (el) => el && el !== input && (el.isContentEditable || el.tagName === 'TEXTAREA' ||
    el.tagName === 'SELECT' || (el.tagName === 'INPUT' && !NOT_EDITED.includes(el.type)));
  for (const [type, handle] of [['keydown', keydown], ['keyup', keyup]]) {
    document.addEventListener(type, (e) => {
      if (e.target === input || edited(e.target) || (type === 'keydown' && copyKey(e))) return;
      handle(e);
      e.preventDefault();
      e.stopPropagation();
      input.focus({ preventScroll: true });
    }, true);
  }

  input.addEventListener('compositionend', (e) => {
    if (e.data) push('t' + e.data);
    zeb.compositions++;
    setTimeout(() => { input.value = ''; });
  });
  input.addEventListener('beforeinput', (e) => {
    if (e.isComposing || e.inputType === 'insertCompositionText') return;
    if (e.inputType === 'insertText' && e.data) push('t' + e.data);
    if (e.inputType === 'insertFromPaste' && e.data) push('p' + e.data);
    e.preventDefault();
  });
  input.addEventListener('paste', (e) => {
    const text = e.clipboardData && e.clipboardData.getData('text/plain');
    if (text) push('p' + text);
    e.preventDefault();
    place(caret);
  });
  // Keys held when the page loses the keyboard are let go, as a keyboard unplugged would.
  input.addEventListener('blur', () => {
    for (const code of held) push('u00' + code + '\tUnidentified');
    held.clear();
    place(caret);
  });

  // The input sits over the program's text cursor, so that the input method's
  // candidate box opens there. For a right click it goes under the pointer, so
  // that the menu is an input's, with Paste.
  let caret = null;  // CSS pixels in the stage: x, y, w, h
  function place(r) {
    const at = r || { x: canvas.offsetLeft, y: canvas.offsetTop + canvas.offsetHeight - 16, w: 2, h: 16 };
    Object.assign(input.style, { left: at.x + 'px', top: at.y + 'px', width: Math.max(2, at.w) + 'px',
      height: Math.max(8, at.h) + 'px', fontSize: Math.max(8, at.h) + 'px', pointerEvents: 'none' });
  }
  canvas.addEventListener('mousedown', (e) => {
    if (e.button === 2) {
      place({ x: canvas.offsetLeft + e.offsetX - 8, y: canvas.offsetTop + e.offsetY - 8, w: 16, h: 16 });
      input.style.pointerEvents = 'auto';
    }
    input.focus({ preventScroll: true });
    e.preventDefault();
  });
  input.addEventListener('contextmenu', () => setTimeout(() => place(caret), 0));

  return {
    held,
    copyKey,
    // A key pressed and let go that no physical keyboard sent (the touch key bar).
    tap(code, key) {
      push('k00' + code + '\t' + key);
      push('u00' + code + '\t' + key);
    },
    edited,
    // The caret in the stage's CSS pixels, or null when the program hides it.
    caret(r) {
      caret = r;
      if (input.style.pointerEvents !== 'auto') place(r);
    },
  };
}
