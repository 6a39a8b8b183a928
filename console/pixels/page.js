// The page's side of the pixel host (page_host.cpp), run before the
// program: the canvas and the reading layer shown, keys, key caps and
// touches turned into key presses for the program, and what the page says
// when the program cannot run or has ended.
var zelvorandPage = (function () {
  'use strict';

  var root = document.documentElement;
  var display = document.getElementById('display');
  var canvas = document.getElementById('screen');
  var context = canvas.getContext('2d');
  var textLayer = document.getElementById('text');
  var keyCaps = document.getElementById('keys');
  var state = 'loading';  // then 'running', 'ended' or 'failed'
  var wake = null;
  var image = null;  // one ImageData over the program's pixels
  var columns = 80;
  var rows = 25;

  // The modifiers held, as bits numbered as key_mapping.hpp numbers them.
  function modifiers(event) {
    return (event.alt ? 1 : 0) | (event.ctrl ? 2 : 0) | (event.meta ? 4 : 0) |
           (event.shift ? 8 : 0) | (event.altGraph ? 16 : 0);
  }

  // Hands a key press to the program; what it says to do with it
  // (page_host.cpp's KeyTaken): 0 the browser's alone, 1 kept from the
  // browser, 2 the program's and the browser's too.
  function press(key) {
    var characters = Array.from(key.key || '');
    var character = characters.length === 1 ? characters[0].codePointAt(0) : 0;
    var code = _pageKeyCode();
    var length = Math.min(key.code.length, 63);
    for (var i = 0; i < length; ++i) {
      HEAPU8[code + i] = key.code.charCodeAt(i) & 0x7F;
    }
    HEAPU8[code + length] = 0;
    var taken = _pageKeyDown(character, modifiers(key));
    if (taken) resume();
    return taken;
  }

  function resume() {
    if (wake) {
      var go = wake;
      wake = null;
      go();
    }
  }

  function restart() { location.reload(); }

  addEventListener('keydown', function (event) {
    if (state === 'loading') {
      zelvorandKeepEarlyKey(event);
    } else if (state === 'running') {
      if (press(zelvorandKeyOf(event)) === 1) event.preventDefault();
    } else if (state === 'ended' && !event.ctrlKey && !event.altKey &&
               !event.metaKey && /^(Enter|NumpadEnter|Space)$/.test(event.code)) {
      // Wherever the focus is, as the button would.
      event.preventDefault();
      restart();
    }
  });
  removeEventListener('keydown', zelvorandKeepEarlyKey);

  // A lone press and release of Alt would give the keyboard to Firefox's
  // menu bar, and the viewer would seem frozen until Escape.
  addEventListener('keyup', function (event) {
    if (event.key === 'Alt' && state !== 'ended') event.preventDefault();
  });

  // The reading layer: the screen's rows as text, cell over cell. The
  // viewer's screen is read as the letter it is: the title a heading, the
  // window's lines its text, the legend, and the line indicator a polite
  // live region, read out when it changes. The frame's lines are pictures:
  // hidden from screen readers and left out of what is selected and
  // copied, so that the window's text copies as its lines.
  var readingParts = {
    1: [[1, 80, 'heading']],
    2: [[1, 80, 'picture']],
    21: [[1, 80, 'picture']],
    23: [[1, 52, 'legend'], [53, 80, 'status']],
  };
  for (var r = 3; r <= 20; ++r) {
    readingParts[r] = [[1, 3, 'picture'], [4, 77, 'line'], [78, 80, 'picture']];
  }
  var textRows = [];
  var textLines = [];  // each row's element
  var shownText = [];  // each row's text as last shown
  (function buildReadingLayer() {
    var letter = document.createElement('div');
    letter.setAttribute('role', 'document');
    letter.setAttribute('aria-label', 'The letter');
    for (var row = 1; row <= rows; ++row) {
      var line = document.createElement('div');
      var pieces = [];
      (readingParts[row] || [[1, 80, 'text']]).forEach(function (part) {
        var piece = document.createElement('span');
        if (part[2] === 'picture') {
          piece.className = 'picture';
          piece.setAttribute('aria-hidden', 'true');
        } else if (part[2] === 'heading') {
          line.setAttribute('role', 'heading');
          line.setAttribute('aria-level', '1');
        } else if (part[2] === 'status') {
          piece.setAttribute('role', 'status');
          piece.setAttribute('aria-live', 'polite');
          piece.setAttribute('aria-atomic', 'true');
        }
        var text = document.createTextNode('');
        piece.appendChild(text);
        line.appendChild(piece);
        pieces.push({text: text, from: part[0] - 1, to: part[1]});
      });
      textRows.push(pieces);
      textLines.push(line);
      shownText.push('');
      (row >= 2 && row <= 21 ? letter : textLayer).appendChild(line);
      if (row === 2) textLayer.appendChild(letter);
    }
  })();

  // The window's rows, 0-based: alike in their parts, so that their lines
  // can change places.
  var windowFirst = 2;
  var windowLast = 19;

  function rowText(row, text) {
    var base = text / 2 + row * columns;
    return String.fromCharCode.apply(null,
                                     HEAPU16.subarray(base, base + columns));
  }

  function showText(row, cells) {
    shownText[row] = cells;
    textRows[row].forEach(function (piece) {
      // The text node is kept and its characters changed, which the
      // browser lays out again for less than a new node.
      var part = cells.slice(piece.from, piece.to);
      if (piece.text.data !== part) piece.text.data = part;
    });
  }

  // Whether the window's rows, as `wanted` has them, are what they showed
  // moved by `by` rows (1: up, as for a line down), but for the row that
  // comes in.
  function windowMoved(wanted, by) {
    if (wanted[windowFirst] === shownText[windowFirst]) return false;
    for (var row = windowFirst; row <= windowLast; ++row) {
      var from = row + by;
      if (from < windowFirst || from > windowLast) continue;
      if (wanted[row] !== shownText[from]) return false;
    }
    return true;
  }

  // The window moved by a line: the line that left moves, as an element,
  // to where the new one comes in and takes its text, so that the browser
  // lays out one line of the layer rather than every line of the window.
  function moveWindow(by) {
    var leaving = by > 0 ? windowFirst : windowLast;
    var coming = by > 0 ? windowLast : windowFirst;
    var line = textLines[leaving];
    line.parentNode.insertBefore(line, by > 0 ? textLines[coming].nextSibling
                                              : textLines[coming]);
    [textRows, textLines, shownText].forEach(function (list) {
      var moved = list.splice(leaving, 1)[0];
      list.splice(coming, 0, moved);
    });
  }

  // The rows of the reading layer the frame changed: only the text that
  // changed is touched.
  function showRows(changed, text) {
    var wanted = shownText.slice();
    for (var row = 0; row < rows; ++row) {
      if (HEAPU8[changed + row]) wanted[row] = rowText(row, text);
    }
    for (var by = -1; by <= 1; by += 2) {
      if (windowMoved(wanted, by)) {
        moveWindow(by);
        break;
      }
    }
    for (row = 0; row < rows; ++row) {
      if (wanted[row] !== shownText[row]) showText(row, wanted[row]);
    }
  }

  // The width of a monospace character at 100px, to give the layer's
  // cells the canvas's.
  var advance = (function () {
    var probe = document.createElement('span');
    probe.style.font = '100px monospace';
    probe.style.position = 'absolute';
    probe.style.visibility = 'hidden';
    probe.textContent = 'M'.repeat(40);
    document.body.appendChild(probe);
    var width = probe.getBoundingClientRect().width / 40 / 100;
    probe.remove();
    return width || 0.6;
  })();

  // The width of the largest 4:3 screen the window holds beside the key
  // caps, under the screen or (`beside`) in a column at its side.
  function screenWidth(beside) {
    root.classList.toggle('beside', beside);
    if (getComputedStyle(keyCaps).display === 'none') {
      return Math.min(root.clientWidth, root.clientHeight * 4 / 3);
    }
    if (beside) {
      return Math.min(root.clientWidth - keyCaps.offsetWidth,
                      root.clientHeight * 4 / 3);
    }
    return Math.min(root.clientWidth,
                    (root.clientHeight - keyCaps.offsetHeight) * 4 / 3);
  }

  // The screen takes the largest 4:3 area beside the key caps, which go
  // where they leave it larger; the layer's cells follow it; the pixels
  // are smooth only where the screen is shown smaller than its own pixels.
  function layout() {
    var under = screenWidth(false);
    var beside = screenWidth(true);
    var width = beside > under ? beside : screenWidth(false);
    var height = width * 3 / 4;
    display.style.width = width + 'px';
    display.style.height = height + 'px';
    var cellWidth = width / columns;
    var cellHeight = height / rows;
    var size = Math.min(cellHeight, cellWidth / advance);
    textLayer.style.fontSize = size + 'px';
    textLayer.style.lineHeight = cellHeight + 'px';
    textLayer.style.letterSpacing = (cellWidth - size * advance) + 'px';
    var scale = devicePixelRatio;
    canvas.classList.toggle('smooth', width * scale < canvas.width ||
                                      height * scale < canvas.height);
  }
  addEventListener('resize', layout);
  layout();

  // Touch: a key cap types its key; on the screen a vertical swipe moves a
  // line for each row's height the finger moves, a fling moves a page, and
  // a tap on a key's label (<Quit>) types its key.
  var tapSlop = 10;       // CSS pixels a tap may wander
  var tapTime = 500;      // ms a tap may last
  var flingSpeed = 0.5;   // CSS pixels a millisecond, over the last 100 ms
  var touch = null;

  function showKeyCaps() {
    if (root.classList.contains('touch')) return;
    root.classList.add('touch');
    layout();
  }
  addEventListener('touchstart', showKeyCaps, {passive: true});

  keyCaps.addEventListener('pointerdown', function (event) {
    event.preventDefault();  // the focus stays where it is
  });
  keyCaps.addEventListener('click', function (event) {
    var cap = event.target.closest('button');
    if (!cap || state !== 'running') return;
    press({code: cap.dataset.code, key: cap.dataset.key || ''});
  });

  function typeLetter(letter) {
    press({code: 'Key' + letter.toUpperCase(), key: letter});
  }

  display.addEventListener('touchstart', function (event) {
    if (event.touches.length !== 1) {
      touch = null;
      return;
    }
    var t = event.touches[0];
    touch = {x: t.clientX, y: t.clientY, stepY: t.clientY, moved: false,
             start: event.timeStamp,
             samples: [{time: event.timeStamp, y: t.clientY}]};
  }, {passive: true});

  display.addEventListener('touchmove', function (event) {
    if (!touch || event.touches.length !== 1) {
      touch = null;
      return;
    }
    var t = event.touches[0];
    if (Math.abs(t.clientX - touch.x) > tapSlop ||
        Math.abs(t.clientY - touch.y) > tapSlop) {
      touch.moved = true;
    }
    var rowHeight = display.getBoundingClientRect().height / rows;
    while (touch.stepY - t.clientY >= rowHeight) {
      touch.stepY -= rowHeight;
      press({code: 'ArrowDown', key: 'ArrowDown'});
    }
    while (t.clientY - touch.stepY >= rowHeight) {
      touch.stepY += rowHeight;
      press({code: 'ArrowUp', key: 'ArrowUp'});
    }
    touch.samples.push({time: event.timeStamp, y: t.clientY});
    while (touch.samples[0].time < event.timeStamp - 100) touch.samples.shift();
  }, {passive: true});

  display.addEventListener('touchend', function (event) {
    if (!touch || state !== 'running') return;
    var ended = touch;
    touch = null;
    var t = event.changedTouches[0];
    if (!ended.moved && event.timeStamp - ended.start < tapTime) {
      var box = canvas.getBoundingClientRect();
      var col = Math.floor((ended.x - box.left) / box.width * columns) + 1;
      var row = Math.floor((ended.y - box.top) / box.height * rows) + 1;
      if (_pageTap(row, col)) resume();
      return;
    }
    var first = ended.samples[0];
    var time = event.timeStamp - first.time;
    var speed = time > 0 ? (t.clientY - first.y) / time : 0;
    if (speed <= -flingSpeed) typeLetter('d');
    if (speed >= flingSpeed) typeLetter('u');
  });
  display.addEventListener('touchcancel', function () { touch = null; });

  document.getElementById('again').addEventListener('click', restart);

  // What went wrong, said on the page: the program's own last words, or
  // why it could not start.
  var lastWords = [];
  function fail(reason) {
    state = 'failed';
    document.getElementById('reason').textContent =
        [reason].concat(lastWords).filter(Boolean).join('\n');
    document.getElementById('failure').hidden = false;
  }
  Module.printErr = function (text) {
    lastWords.push(text);
    if (state === 'ended') {
      document.querySelector('#ended p').textContent = lastWords.join('\n');
    }
  };
  Module.onAbort = function () {
    if (state === 'ended') return;
    fail(typeof WebAssembly === 'object' ? 'The program stopped.' :
         'It needs WebAssembly, which this browser does not run, or has ' +
         'turned off.');
  };
  addEventListener('error', function (event) {
    if (state === 'loading') fail(String(event.message || event.error));
  });

  return {
    enter: function () {
      state = 'running';
      var early = zelvorandEarlyKeys.splice(0);
      early.forEach(press);
    },
    leave: function () {
      state = 'ended';
      document.getElementById('ended').hidden = false;
      document.getElementById('again').focus();
    },
    // The program's frame: its pixels (RGBA) at `rgba`, a flag for each
    // row of cells it changed at `changed`, their text at `text`.
    show: function (rgba, width, height, cellHeight, changed, text,
                    frameColumns, frameRows) {
      if (canvas.width !== width || canvas.height !== height ||
          frameColumns !== columns) {
        canvas.width = width;
        canvas.height = height;
        columns = frameColumns;
        layout();
      }
      rows = frameRows;
      var bytes = width * height * 4;
      if (!image || image.data.buffer !== HEAPU8.buffer ||
          image.data.byteOffset !== rgba || image.data.length !== bytes) {
        image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, bytes),
                              width, height);
      }
      showRows(changed, text);
      for (var row = 0; row < rows;) {
        if (!HEAPU8[changed + row]) {
          ++row;
          continue;
        }
        var first = row;
        while (row < rows && HEAPU8[changed + row]) ++row;
        context.putImageData(image, 0, 0, 0, first * cellHeight, width,
                             (row - first) * cellHeight);
      }
    },
    nextKey: function () {
      return new Promise(function (resolve) { wake = resolve; });
    },
  };
})();
