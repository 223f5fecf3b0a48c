// setup's console on the page: a terminal (xterm.js, copied into the site at
// build time) of 80 x 25 as DOS gives it. What the terminal sends goes to the
// program as "d" events through zeb.js's queue; the program's text, already
// UTF-8 (setup_page.cpp), is written here.
'use strict';

const zebTerminal = (() => {
  const box = document.getElementById('terminal');
  const FONT = 16, SMALLEST = 5;  // CSS px
  const term = new Terminal({
    cols: 80, rows: 25, convertEol: true, cursorBlink: true, scrollback: 0,
    fontFamily: '"Noto Sans Mono CJK SC", "WenQuanYi Zen Hei Mono", "Sarasa Mono SC", monospace',
    fontSize: FONT,
  });
  term.open(box);

  // The 80 columns in the page's width: on a phone the font shrinks, so that
  // every choice stays in sight (the browser's zoom brings it closer).
  function fit() {
    if (box.hidden) return;
    const screen = box.querySelector('.xterm-screen');
    const pad = parseFloat(getComputedStyle(box).paddingLeft) + parseFloat(getComputedStyle(box).paddingRight);
    const room = document.documentElement.clientWidth - pad - Math.max(0, box.getBoundingClientRect().left);
    let font = FONT;
    term.options.fontSize = font;
    while (screen.getBoundingClientRect().width > room && font > SMALLEST) {
      font -= 0.5;
      term.options.fontSize = font;
    }
  }
  window.addEventListener('resize', fit);
  let written = '';   // the run's text as the program wrote it
  let bells = 0;

  // A long paste goes in pieces the program's buffer takes whole.
  term.onData((data) => {
    const chars = [...data];
    for (let i = 0; i < chars.length; i += 900) push('d' + chars.slice(i, i + 900).join(''));
  });
  term.onBell(() => { bells++; });

  return {
    // What the program calls (setup_page.cpp's EM_JS functions).
    calls: {
      zebTerminalWrite(text) { written += text; term.write(text); },
      zebTerminalClear() { term.write('\x1b[H\x1b[2J'); },
    },
    show(on) {
      box.hidden = !on;
      fit();
    },
    fontSize: () => term.options.fontSize,
    // A new run starts on a clean terminal.
    start() { term.reset(); written = ''; bells = 0; term.focus(); },
    // For tests: the text written, the screen's lines, the beeps.
    written: () => written,
    bells: () => bells,
    settled: () => new Promise((resolve) => term.write('', resolve)),
    screen() {
      const b = term.buffer.active;
      const lines = [];
      for (let y = 0; y < term.rows; y++) lines.push(b.getLine(b.viewportY + y).translateToString(true));
      return { lines, cursor: [b.cursorX, b.cursorY] };
    },
  };
})();

// setup's way out, in one line.
function setupExitLine(code) {
  return {
    0: 'setup 已结束 (退出码 0): 设置已保存',
    1: 'setup 已结束 (退出码 1): 设置未能保存, 原因见终端',
    2: 'setup 无法启动 (退出码 2)',
    70: 'setup 已停止 (退出码 70): 控制台输入已结束, 或模拟的机器遇到了它做不到的事',
  }[code] || `setup 已结束 (退出码 ${code})`;
}
