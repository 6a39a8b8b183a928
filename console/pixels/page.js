// The page's side of the pixel host (page_host.cpp), run before the
// program: the canvas and the reading layer shown, keys, key caps,
// touches and the mouse turned into key presses for the program, and what
// the page says when the program cannot run or has ended.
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
  var deviceSize = [0, 0];  // the screen's, in device pixels
  var lineDown = {code: 'ArrowDown', key: 'ArrowDown'};
  var lineUp = {code: 'ArrowUp', key: 'ArrowUp'};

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

  function typeLetter(letter) {
    press({code: 'Key' + letter.toUpperCase(), key: letter});
  }

  // A swipe's lines go to the program one at a time, each answered (drawn,
  // or found to change nothing) before the next is given, so that the
  // swipe knows how far it has really moved the letter: at either end a
  // line key moves nothing. (Keys given together are drawn once.) The
  // program answers within the turn of the event loop that gave the line.
  var steps = [];      // lines still to give: 1 down, -1 up
  var given = 0;       // the line given, not yet answered
  var drawn = false;   // whether a frame came after it
  var counted = null;  // the swipe whose lines these are

  function step(swipe, direction) {
    counted = swipe;
    steps.push(direction);
    giveStep();
  }

  function giveStep() {
    if (given || !wake || !steps.length) return;
    given = steps.shift();
    drawn = false;
    if (!press(given > 0 ? lineDown : lineUp)) given = 0;
  }

  // The program waits again: the line given has been answered.
  function answered() {
    if (given && drawn && counted) counted.lines += given;
    given = 0;
  }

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
  // live region, read out when the keys pause. The frame's lines are
  // pictures: hidden from screen readers and left out of what is selected
  // and copied, so that the window's text copies as its lines.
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
        // Hidden from screen readers while it holds only blanks, which
        // they would read out as "blank".
        piece.setAttribute('aria-hidden', 'true');
        if (part[2] === 'picture') {
          piece.className = 'picture';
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
        pieces.push({text: text, element: piece, from: part[0] - 1,
                     to: part[1], picture: part[2] === 'picture',
                     live: part[2] === 'status', blank: true, wanted: ''});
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

  // The line indicator is a polite live region, told only once the keys
  // pause: a burst of keys is read out once, where it ended.
  var quiet = 250;      // ms without a change before it is told
  var changedAt = 0;
  var telling = null;   // the timer that tells it
  var indicator = null; // its piece

  function tellLater(piece) {
    changedAt = performance.now();
    indicator = piece;
    if (!telling) telling = setTimeout(tell, quiet);
  }

  function tell() {
    var left = changedAt + quiet - performance.now();
    // (A timer may fire a fraction of a millisecond early.)
    if (left > 1) {
      telling = setTimeout(tell, left);
      return;
    }
    telling = null;
    setPiece(indicator, indicator.wanted);
  }

  function setPiece(piece, part) {
    // The text node is kept and its characters changed, which the
    // browser lays out again for less than a new node.
    piece.text.data = part;
    var blank = !/\S/.test(part);
    if (blank !== piece.blank && !piece.picture) {
      piece.blank = blank;
      if (blank) {
        piece.element.setAttribute('aria-hidden', 'true');
      } else {
        piece.element.removeAttribute('aria-hidden');
      }
    }
  }

  function rowText(row, text) {
    var base = text / 2 + row * columns;
    return String.fromCharCode.apply(null,
                                     HEAPU16.subarray(base, base + columns));
  }

  function showText(row, cells) {
    shownText[row] = cells;
    textRows[row].forEach(function (piece) {
      var part = cells.slice(piece.from, piece.to);
      if (piece.wanted === part) return;
      // The indicator's first text, at the start, is there at once.
      var later = piece.live && piece.wanted !== '';
      piece.wanted = part;
      if (later) {
        tellLater(piece);
      } else {
        setPiece(piece, part);
      }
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
  // where they leave it larger, in whole device pixels: the program is
  // told its size in them, and reduces the picture to it where it has
  // fewer. The layer's cells follow it.
  function layout() {
    var under = screenWidth(false);
    var beside = screenWidth(true);
    var width = beside > under ? beside : screenWidth(false);
    var scale = devicePixelRatio;
    var deviceWidth = Math.floor(width * scale);
    var deviceHeight = Math.floor(deviceWidth * 3 / 4);
    width = deviceWidth / scale;
    var height = deviceHeight / scale;
    display.style.width = width + 'px';
    display.style.height = height + 'px';
    var cellWidth = width / columns;
    var cellHeight = height / rows;
    var size = Math.min(cellHeight, cellWidth / advance);
    textLayer.style.fontSize = size + 'px';
    textLayer.style.lineHeight = cellHeight + 'px';
    textLayer.style.letterSpacing = (cellWidth - size * advance) + 'px';
    deviceSize = [deviceWidth, deviceHeight];
    if (state === 'running' || state === 'ended') {
      _pageResize(deviceWidth, deviceHeight);
    }
  }
  addEventListener('resize', layout);

  // Touch: a key cap types its key; on the screen a vertical swipe moves a
  // line for each row's height the finger moves, a flick moves a page
  // from where the finger started, and a tap on a key's label (<Quit>)
  // types its key. Only the fingers on the screen count: one resting on a
  // key cap or the border around leaves its gestures alone; two on it
  // zoom the page. Before the first frame a gesture does nothing.
  var tapSlop = 10;       // CSS pixels a tap may wander
  var tapTime = 500;      // ms a tap may last
  var flingSpeed = 0.5;   // CSS pixels a millisecond, over the last 100 ms
  var swipe = null;

  // Key caps are for touch screens: shown on one with a coarse pointer,
  // or once the page is touched.
  function showKeyCaps() {
    if (root.classList.contains('touch')) return;
    root.classList.add('touch');
    layout();
  }
  if (matchMedia('(pointer: coarse)').matches) root.classList.add('touch');
  layout();
  addEventListener('touchstart', function () {
    if (state !== 'ended') showKeyCaps();
  }, {passive: true});

  keyCaps.addEventListener('pointerdown', function (event) {
    event.preventDefault();  // the focus stays where it is
  });
  keyCaps.addEventListener('click', function (event) {
    var cap = event.target.closest('button');
    if (!cap || state !== 'running') return;
    press({code: cap.dataset.code, key: cap.dataset.key || ''});
  });

  // The screen takes the focus, and the keys with it; readers are told
  // so. (With scripts off it is nothing but black.)
  display.tabIndex = 0;
  display.setAttribute('role', 'region');
  display.setAttribute('aria-label', "The viewer's screen");
  display.setAttribute('aria-describedby', 'focus-note');
  document.getElementById('focus-note').hidden = false;

  // The screen's cell under a point of the window: [row, column], 1-based.
  function cellAt(x, y) {
    var box = canvas.getBoundingClientRect();
    return [Math.floor((y - box.top) / box.height * rows) + 1,
            Math.floor((x - box.left) / box.width * columns) + 1];
  }

  function tap(x, y) {
    var cell = cellAt(x, y);
    if (_pageTap(cell[0], cell[1])) resume();
  }

  // The fingers on the screen: those whose touch began on it.
  function onScreen(touches) {
    return Array.prototype.filter.call(touches, function (t) {
      return display.contains(t.target);
    });
  }

  function swiping(touches) {
    return Array.prototype.find.call(touches, function (t) {
      return t.identifier === swipe.id;
    });
  }

  display.addEventListener('touchstart', function (event) {
    var fingers = onScreen(event.touches);
    swipe = null;
    if (fingers.length !== 1 || state !== 'running') return;
    var t = fingers[0];
    swipe = {id: t.identifier, x: t.clientX, y: t.clientY, stepY: t.clientY,
             moved: false, start: event.timeStamp, lines: 0,
             samples: [{time: event.timeStamp, y: t.clientY}]};
  }, {passive: true});

  display.addEventListener('touchmove', function (event) {
    var t = swipe && swiping(event.touches);
    if (!t || onScreen(event.touches).length !== 1) {
      swipe = null;
      return;
    }
    if (Math.abs(t.clientX - swipe.x) > tapSlop ||
        Math.abs(t.clientY - swipe.y) > tapSlop) {
      swipe.moved = true;
    }
    var rowHeight = display.getBoundingClientRect().height / rows;
    while (swipe.stepY - t.clientY >= rowHeight) {
      swipe.stepY -= rowHeight;
      step(swipe, 1);
    }
    while (t.clientY - swipe.stepY >= rowHeight) {
      swipe.stepY += rowHeight;
      step(swipe, -1);
    }
    swipe.samples.push({time: event.timeStamp, y: t.clientY});
    while (swipe.samples[0].time < event.timeStamp - 100) {
      swipe.samples.shift();
    }
  }, {passive: true});

  display.addEventListener('touchend', function (event) {
    var t = swipe && swiping(event.changedTouches);
    if (!t || state !== 'running') return;
    var ended = swipe;
    swipe = null;
    if (!ended.moved && event.timeStamp - ended.start < tapTime) {
      tap(ended.x, ended.y);
      return;
    }
    var first = ended.samples[0];
    var time = event.timeStamp - first.time;
    var speed = time > 0 ? (t.clientY - first.y) / time : 0;
    if (speed <= -flingSpeed) flick(ended, 'd');
    if (speed >= flingSpeed) flick(ended, 'u');
  });
  display.addEventListener('touchcancel', function (event) {
    if (swipe && swiping(event.changedTouches)) swipe = null;
  });

  // A flick: the lines the swipe moved taken back, then a page. The
  // program has answered every line of it by now.
  function flick(ended, letter) {
    for (var back = ended.lines; back > 0; --back) press(lineUp);
    for (; back < 0; ++back) press(lineDown);
    typeLetter(letter);
  }

  // The mouse: a click on a key's label types its key, and the pointer
  // over a label says that it can be clicked; a drag selects the text.
  var click = null;  // where the button went down
  var overLabel = false;

  display.addEventListener('pointerdown', function (event) {
    if (event.pointerType === 'touch' || event.button !== 0) return;
    click = {x: event.clientX, y: event.clientY};
  });
  display.addEventListener('click', function (event) {
    var pressed = click;
    click = null;
    // A double click selects a word: its second click types nothing.
    if (!pressed || state !== 'running' || event.detail > 1) return;
    if (Math.abs(event.clientX - pressed.x) > tapSlop ||
        Math.abs(event.clientY - pressed.y) > tapSlop) {
      return;
    }
    tap(event.clientX, event.clientY);
  });
  display.addEventListener('pointermove', function (event) {
    if (event.pointerType === 'touch') return;
    var cell = cellAt(event.clientX, event.clientY);
    var label = state === 'running' && !!_pageLabelAt(cell[0], cell[1]);
    if (label === overLabel) return;
    overLabel = label;
    textLayer.style.cursor = label ? 'pointer' : '';
  });

  // The wheel and a trackpad: a line for each row's height of scroll, as
  // a swipe; a wheel that counts in lines moves as many of the letter's,
  // one that counts in pages as many pages. Lines move whole, the rest
  // kept for the next turn. Ctrl with the wheel, and a trackpad's pinch,
  // which browsers send as that, stay the browser's zoom.
  var scrolled = 0;  // rows of scroll not yet moved, at most half of one
  addEventListener('wheel', function (event) {
    if (state !== 'running' || event.ctrlKey) return;
    event.preventDefault();
    // The mode first: Firefox then gives the delta in the lines it counts.
    var mode = event.deltaMode;
    var delta = event.deltaY;
    if (mode === WheelEvent.DOM_DELTA_PAGE) {
      for (var pages = Math.round(delta); pages > 0; --pages) typeLetter('d');
      for (; pages < 0; ++pages) typeLetter('u');
      return;
    }
    var rowHeight = display.getBoundingClientRect().height / rows;
    scrolled += mode === WheelEvent.DOM_DELTA_LINE ? delta : delta / rowHeight;
    var lines = Math.round(scrolled);
    scrolled -= lines;
    for (; lines > 0; --lines) press(lineDown);
    for (; lines < 0; ++lines) press(lineUp);
  }, {passive: false});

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
      _pageResize(deviceSize[0], deviceSize[1]);
      var early = zelvorandEarlyKeys.splice(0);
      early.forEach(press);
    },
    leave: function () {
      state = 'ended';
      clearTimeout(telling);
      // The screen is no longer the viewer's: out of the focus order and
      // of what screen readers read, its key caps and text gone.
      root.classList.add('ended');
      display.removeAttribute('tabindex');
      display.setAttribute('aria-hidden', 'true');
      layout();
      document.getElementById('ended').hidden = false;
      document.getElementById('again').focus();
    },
    // The program's frame: its pixels (RGBA) at `rgba`, `bandCount` bands
    // of pixel rows that changed at `bands` (each a top and a bottom), a
    // flag for each row of cells whose text changed at `changed`, their
    // text at `text`.
    show: function (rgba, width, height, bands, bandCount, changed, text,
                    frameColumns, frameRows) {
      drawn = true;
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
      }
      if (frameColumns !== columns) {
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
      for (var band = bands >> 2; band < (bands >> 2) + 2 * bandCount;
           band += 2) {
        context.putImageData(image, 0, 0, 0, HEAP32[band], width,
                             HEAP32[band + 1] - HEAP32[band]);
      }
    },
    nextKey: function () {
      answered();
      var next = new Promise(function (resolve) { wake = resolve; });
      giveStep();
      return next;
    },
  };
})();
