// The frame marker, in the runner's own world: two cells of a serial's
// colours at the page's top left corner, put there only once the page shows
// what it brought, and drawn as their own colours whatever the page does.
//
// What the page can do to the marker, and the answer:
// - its rules, even !important ones, and its inline-style policy: the marker
//   is a shadow host whose closed shadow styles it, from a constructed sheet
//   (an !important rule of the inner tree beats every rule of the page, and
//   no content policy governs a sheet built through the object model);
// - a filter, opacity, mask, clip, blend or transform on the root, which
//   the marker, a child of the root, inherits: where the page is covered,
//   the root's own inline style holds them off, as !important, while the
//   marker is there, and is given back in the same task as the marker goes;
//   where the page is seen, nothing of it may change, and the marker says it
//   is defeated instead of leaving the runner to wait;
// - the root's zoom: the marker's own zoom undoes it;
// - an element of the highest z-index over the corner: the marker is the
//   root's last child at that z-index, and stays last;
// - a top layer element, or the root's own generated content over the
//   corner: seen by a hit test, and the marker says it is defeated.
//
// The marker waits for the document's load, its fonts, its style sheets and
// every picture drawn in the viewport (loaded and decoded; a picture that
// fails counts as settled, a lazy one out of view is not waited for). A
// marker asked for again (a later serial) or taken away before its wait
// ended never comes. On a page seen, an element whose picture is waited for
// is held hidden (an animation of ours, which no sheet, policy or body read
// sees) until the marker comes, and shown in the same task: the picture and
// the marker reach the screen in one frame, never the picture first.
(function () {
  'use strict';
  if (window.zandrelPageMarker) return;

  var MAX_Z = '2147483647';
  // The root's properties that change what a child of it draws, what counts
  // as leaving it alone, and the value that holds it off. seen: the page in
  // front cannot be proven under it (the others only move the marker, which
  // is then put back at the corner).
  var ROOT = [
    {name: 'filter', neutral: 'none', seen: true},
    {name: 'opacity', neutral: '1', seen: true},
    {name: 'mix-blend-mode', neutral: 'normal', seen: true},
    {name: 'clip-path', neutral: 'none', seen: true},
    {name: 'mask', neutral: 'none', seen: true},
    {name: '-webkit-mask-image', neutral: 'none', seen: true},
    {name: '-webkit-mask-box-image-source', neutral: 'none', seen: true},
    {name: '-webkit-box-reflect', neutral: 'none', seen: true},
    {name: 'content-visibility', neutral: 'visible', seen: true, harmless: ['auto']},
    {name: 'display', neutral: 'block', seen: true, shown: true},
    {name: 'backdrop-filter', neutral: 'none'},
    {name: 'transform', neutral: 'none'},
    {name: 'perspective', neutral: 'none'},
    {name: 'contain', neutral: 'none'},
    {name: 'will-change', neutral: 'auto'},
    {name: 'clip', neutral: 'auto'}
  ];
  // A page's marker moved back to the end of the root this many times has
  // met a script that keeps moving its own element after it.
  var MAX_MOVES = 50;
  // The wait looks again this many frames on even without news (an element
  // taken out of the document while it loaded tells nothing).
  var LOOK_AGAIN_FRAMES = 30;

  var state = {
    wanted: null,  // the marker asked for, waiting for the page to settle
    shown: null,   // the marker in the page
    decoded: new WeakMap(),  // picture -> the source it was decoded from
    ends: new WeakMap(),     // element or window -> the end of its load, waited for
    probes: new Map(),       // address -> {done, promise}
    lazy: new WeakMap()      // lazy picture -> whether it is in view, once known
  };

  function noop() {}

  // ---- The wait for the page to show what it brought.

  // The end of a load under way: its load or error event (one wait per
  // target, however often the page is looked at again).
  function once(target, names) {
    var end = state.ends.get(target);
    if (!end) {
      end = new Promise(function (resolve) {
        function done() {
          for (var i = 0; i < names.length; ++i) target.removeEventListener(names[i], done, true);
          state.ends.delete(target);
          resolve();
        }
        for (var i = 0; i < names.length; ++i) target.addEventListener(names[i], done, true);
      });
      state.ends.set(target, end);
    }
    return end;
  }

  function frames(count) {
    return new Promise(function (resolve) {
      (function step() {
        if (count-- <= 0) resolve();
        else requestAnimationFrame(step);
      })();
    });
  }

  // A picture at an address, loaded and decoded by a picture of our own (the
  // browser's cache shares it with the page's element): null once done.
  function probe(address) {
    if (!address) return null;
    var entry = state.probes.get(address);
    if (!entry) {
      entry = {done: false};
      var picture = new Image();
      entry.promise = new Promise(function (resolve) {
        function end() {
          entry.done = true;
          resolve();
        }
        picture.onload = function () { picture.decode().then(end, end); };
        picture.onerror = end;
      });
      picture.src = address;
      state.probes.set(address, entry);
    }
    return entry.done ? null : entry.promise;
  }

  function addresses(value, into) {
    if (!value || value === 'none' || value.indexOf('url(') < 0) return;
    var re = /url\(\s*(?:"((?:[^"\\]|\\.)*)"|'((?:[^'\\]|\\.)*)'|([^)\s]*))\s*\)/g;
    for (var m = re.exec(value); m; m = re.exec(value)) {
      var a = (m[1] !== undefined ? m[1] : m[2] !== undefined ? m[2] : m[3]).replace(/\\(.)/g, '$1');
      if (a) into.push(a);
    }
  }

  var IMAGE_PROPERTIES = ['background-image', 'border-image-source', 'list-style-image', '-webkit-mask-image',
                          '-webkit-mask-box-image-source', 'content'];

  function cssPictures(style, into) {
    for (var i = 0; i < IMAGE_PROPERTIES.length; ++i) addresses(style.getPropertyValue(IMAGE_PROPERTIES[i]), into);
  }

  function lazyInView(picture) {
    var known = state.lazy.get(picture);
    if (known !== undefined) return known;
    // Whether the browser will ever load it: its own observer's answer, with
    // the clips of its containers.
    state.lazy.set(picture, null);
    var seen = new IntersectionObserver(function (entries) {
      seen.disconnect();
      state.lazy.set(picture, entries[entries.length - 1].isIntersecting);
    });
    seen.observe(picture);
    return null;
  }

  function pictureWait(picture) {
    if (!picture.complete) {
      if (picture.loading === 'lazy') {
        var inView = lazyInView(picture);
        if (inView === false) return null;
        if (inView === null) return frames(1);
      }
      return once(picture, ['load', 'error']);
    }
    if (!picture.naturalWidth) return null;  // failed, or no source
    var source = picture.currentSrc || picture.src;
    if (state.decoded.get(picture) === source) return null;
    return picture.decode().then(noop, noop).then(function () { state.decoded.set(picture, source); });
  }

  // Whether the element's pictures are waited for (waits added).
  function elementWaits(el, view, waits) {
    if (state.shown && el === state.shown.host) return false;
    var r = el.getBoundingClientRect();
    if (!(r.width > 0 && r.height > 0 && r.right > 0 && r.bottom > 0 && r.left < view.width && r.top < view.height))
      return false;
    var before = waits.length;
    var tag = el.localName;
    var found = [];
    if (tag === 'img' && el instanceof HTMLImageElement) {
      var w = pictureWait(el);
      if (w) waits.push(w);
    } else if (tag === 'input' && el.type === 'image') {
      found.push(el.src);
    } else if (tag === 'image' && el instanceof SVGImageElement) {
      var href = el.href && el.href.baseVal;
      // An address no one can read loads nothing to wait for.
      if (href) {
        try {
          found.push(new URL(href, el.baseURI).href);
        } catch (e) {
        }
      }
    } else if (tag === 'video' && el.poster) {
      found.push(el.poster);
    }
    cssPictures(getComputedStyle(el), found);
    cssPictures(getComputedStyle(el, '::before'), found);
    cssPictures(getComputedStyle(el, '::after'), found);
    for (var i = 0; i < found.length; ++i) {
      var p = probe(found[i]);
      if (p) waits.push(p);
    }
    return waits.length > before;
  }

  // ---- Pictures of a page seen, held hidden until the marker comes.

  function holdHidden(request, el) {
    if (request.covered || request.hidden.has(el) || typeof el.animate !== 'function') return;
    request.hidden.add(el);
    request.holds.push(el.animate([{visibility: 'hidden'}, {visibility: 'hidden'}],
                                  {duration: 1e12, fill: 'both'}));
  }

  function showHeld(request) {
    if (!request) return;
    var holds = request.holds.splice(0);
    for (var i = 0; i < holds.length; ++i) holds[i].cancel();
    request.hidden = new WeakSet();
  }

  // Every element, in the open shadow trees too.
  function everyElement(root, into) {
    var all = root.querySelectorAll('*');
    for (var i = 0; i < all.length; ++i) {
      into.push(all[i]);
      if (all[i].shadowRoot) everyElement(all[i].shadowRoot, into);
    }
    return into;
  }

  var PSEUDO_ELEMENT = '::?(?:before|after|first-line|first-letter|marker|placeholder|selection|backdrop|' +
                       'file-selector-button|cue|-webkit-[\\w-]+)(?![\\w-])(?:\\([^)]*\\))?';
  var ALONE_PSEUDO = new RegExp('(^|[\\s>+~,(])' + PSEUDO_ELEMENT, 'gi');
  var PSEUDO = new RegExp(PSEUDO_ELEMENT, 'gi');

  // The rules of the page's sheets that name a picture, by their selectors;
  // null where that cannot be told from the rules alone (a sheet that
  // cannot be read, a picture through a variable or an animation).
  function pictureSelectors() {
    var selectors = [];
    function rules(list) {
      for (var i = 0; i < list.length; ++i) {
        var rule = list[i];
        if (rule instanceof CSSStyleRule) {
          var text = rule.style.cssText;
          if (text.indexOf('var(') >= 0) return false;
          if (text.indexOf('url(') >= 0)
            selectors.push(rule.selectorText.replace(ALONE_PSEUDO, '$1*').replace(PSEUDO, ''));
        } else if (rule instanceof CSSKeyframesRule) {
          if (rule.cssText.indexOf('url(') >= 0) return false;
        } else if (rule instanceof CSSImportRule) {
          if (rule.styleSheet && !sheet(rule.styleSheet)) return false;
        } else if (rule.cssRules) {
          if (!rules(rule.cssRules)) return false;
        }
      }
      return true;
    }
    function sheet(s) {
      var list;
      try {
        list = s.cssRules;
      } catch (e) {
        return false;
      }
      return rules(list);
    }
    var sheets = Array.prototype.slice.call(document.styleSheets).concat(document.adoptedStyleSheets || []);
    for (var i = 0; i < sheets.length; ++i)
      if (!sheet(sheets[i])) return null;
    return selectors;
  }

  // The elements that may draw a picture: those that show one of their
  // own, those whose style names one (by the sheets' rules, their style
  // attribute or a legacy background attribute); every element where the
  // sheets cannot tell.
  function candidates() {
    var selectors = pictureSelectors();
    if (!selectors || document.querySelector('[style*="var(" i]')) return everyElement(document, []);
    selectors.push('img', 'input', 'image', 'video[poster]', '[style*="url(" i]', '[background]');
    try {
      return document.querySelectorAll(selectors.join(','));
    } catch (e) {
      return everyElement(document, []);
    }
  }

  // A style sheet has its sheet once its load ended, even a failed or a
  // refused one; a sheet of a type the browser does not read never loads.
  function sheetWaits(waits) {
    var links = document.querySelectorAll('link');
    for (var i = 0; i < links.length; ++i) {
      var link = links[i];
      if (!(link instanceof HTMLLinkElement) || !/(^|\s)stylesheet(\s|$)/i.test(link.rel)) continue;
      if (link.sheet || link.disabled || !link.href) continue;
      if (link.type && !/^\s*text\/css\s*(;|$)/i.test(link.type)) continue;
      waits.push(once(link, ['load', 'error']));
    }
  }

  function runningTransitions(root) {
    return root.getAnimations().filter(function (a) { return typeof a.transitionProperty === 'string'; });
  }

  // What the page still waits for before it shows what it brought.
  function pending(request) {
    if (document.readyState !== 'complete') return [once(window, ['load'])];
    var root = document.documentElement;
    if (!root) return [];
    var waits = [];
    // Laid out as it is now, so that the fonts it needs are asked for.
    root.getBoundingClientRect();
    sheetWaits(waits);
    var view = {width: window.innerWidth, height: window.innerHeight};
    var elements = candidates();
    for (var i = 0; i < elements.length; ++i)
      if (elementWaits(elements[i], view, waits)) holdHidden(request, elements[i]);
    if (document.fonts && document.fonts.status === 'loading') waits.push(document.fonts.ready.then(noop, noop));
    // A transition of the root under way would be cut by holding its
    // effects off: it ends first.
    if (request.covered && rootEffects(root, false).length) {
      var running = runningTransitions(root);
      for (var j = 0; j < running.length; ++j) waits.push(running[j].finished.then(noop, noop));
    }
    return waits;
  }

  function settle(request) {
    if (state.wanted !== request) return;
    var waits;
    try {
      waits = pending(request);
    } catch (e) {
      // What the page holds cannot be judged: it is taken as it is rather
      // than waited for without end.
      state.wanted = null;
      showHeld(request);
      defeated({serial: request.serial}, 'no wait: ' + e);
      return;
    }
    if (!waits.length) {
      place(request);
      return;
    }
    var again = function () { settle(request); };
    Promise.race([Promise.all(waits), frames(LOOK_AGAIN_FRAMES)]).then(again, again);
  }

  // ---- The root's effects, held off while a covered page is marked.

  function rootEffects(root, seenOnly) {
    var style = getComputedStyle(root);
    var found = [];
    for (var i = 0; i < ROOT.length; ++i) {
      var p = ROOT[i];
      if (seenOnly && !p.seen) continue;
      var value = style.getPropertyValue(p.name);
      if (value === '' || value === p.neutral || (p.harmless && p.harmless.indexOf(value) >= 0)) continue;
      if (p.shown && value !== 'none') continue;
      found.push(p);
    }
    return found;
  }

  function holdOff(root) {
    var effects = rootEffects(root, false);
    if (!effects.length) return null;
    var held = {
      root: root,
      hadStyle: root.hasAttribute('style'),
      scroll: [window.scrollX, window.scrollY],
      saved: []
    };
    // Holding an effect off must start no transition of the root; the
    // transitions' list goes with the effects.
    effects = effects.concat([{name: 'transition-property', neutral: 'none'}]);
    for (var i = 0; i < effects.length; ++i) {
      var name = effects[i].name;
      held.saved.push({
        name: name,
        value: root.style.getPropertyValue(name),
        priority: root.style.getPropertyPriority(name),
        set: effects[i].neutral
      });
      root.style.setProperty(name, effects[i].neutral, 'important');
    }
    return held;
  }

  function giveBack(held) {
    var root = held.root;
    function back(s) {
      // A value the page wrote since is the page's.
      if (root.style.getPropertyValue(s.name) !== s.set || root.style.getPropertyPriority(s.name) !== 'important')
        return;
      if (s.value) root.style.setProperty(s.name, s.value, s.priority);
      else root.style.removeProperty(s.name);
    }
    var transitions = null;
    for (var i = 0; i < held.saved.length; ++i) {
      if (held.saved[i].name === 'transition-property') transitions = held.saved[i];
      else back(held.saved[i]);
    }
    // The effects come back under the held list (no transition starts),
    // then the page's own list, with nothing left to start.
    getComputedStyle(root).getPropertyValue('opacity');
    if (transitions) back(transitions);
    if (!held.hadStyle && root.getAttribute('style') === '') root.removeAttribute('style');
    if (window.scrollX !== held.scroll[0] || window.scrollY !== held.scroll[1])
      window.scrollTo({left: held.scroll[0], top: held.scroll[1], behavior: 'instant'});
  }

  // ---- The marker.

  function makeHost(request, root) {
    var px = request.cell / (window.devicePixelRatio || 1);
    var zoom = parseFloat(getComputedStyle(root).zoom) || 1;
    var host = document.createElementNS('http://www.w3.org/1999/xhtml', 'zandrel-frame-marker');
    var shadow = host.attachShadow({mode: 'closed'});
    var sheet = new CSSStyleSheet();
    sheet.replaceSync(
        ':host{all:initial !important;display:block !important;position:fixed !important;' +
        'left:0 !important;top:0 !important;margin:0 !important;padding:0 !important;border:0 !important;' +
        'width:' + 2 * px + 'px !important;height:' + px + 'px !important;z-index:' + MAX_Z + ' !important;' +
        'zoom:' + 1 / zoom + ' !important;contain:strict !important;isolation:isolate !important;' +
        'visibility:visible !important;forced-color-adjust:none !important;color-scheme:only light !important}' +
        ':host::before,:host::after{content:none !important;display:none !important}' +
        'div{all:initial;display:block;position:absolute;top:0;width:' + px + 'px;height:' + px + 'px;' +
        'forced-color-adjust:none}' +
        'div:first-child{left:0;background-color:' + request.first + '}' +
        'div:last-child{left:' + px + 'px;background-color:' + request.second + '}' +
        // Last, so that a hit test can turn it off alone.
        ':host,div{pointer-events:none !important}');
    shadow.adoptedStyleSheets = [sheet];
    shadow.appendChild(document.createElement('div'));
    shadow.appendChild(document.createElement('div'));
    return {host: host, sheet: sheet, px: px};
  }

  function hostRule(marker) { return marker.sheet.cssRules[0]; }
  function pointerRule(marker) { return marker.sheet.cssRules[marker.sheet.cssRules.length - 1]; }

  function near(a, b) { return Math.abs(a - b) < 0.25; }

  // Why the marker cannot be seen as its colours; '' when it can.
  function defeat(marker) {
    var host = marker.host;
    if (!host.getClientRects().length) return 'not drawn';
    if (!marker.covered && rootEffects(marker.root, true).length) return 'root effect';
    var r = host.getBoundingClientRect();
    if (!near(r.width, 2 * marker.px) || !near(r.height, marker.px)) return 'transformed';
    if (!near(r.left, 0) || !near(r.top, 0)) {
      // The root holds fixed elements (a transform, a containment) and
      // moved: the marker goes back to the corner.
      marker.left -= r.left;
      marker.top -= r.top;
      hostRule(marker).style.setProperty('left', marker.left + 'px', 'important');
      hostRule(marker).style.setProperty('top', marker.top + 'px', 'important');
      r = host.getBoundingClientRect();
      if (!near(r.left, 0) || !near(r.top, 0)) return 'moved';
    }
    if (document.fullscreenElement) return 'top layer';
    var pointer = pointerRule(marker).style;
    pointer.setProperty('pointer-events', 'auto', 'important');
    var over = '';
    for (var cell = 0; cell < 2 && !over; ++cell) {
      var top = document.elementsFromPoint((cell + 0.5) * marker.px, 0.5 * marker.px)[0];
      if (top !== host) over = 'covered';
    }
    pointer.setProperty('pointer-events', 'none', 'important');
    return over;
  }

  function keepLast(marker) {
    var root = document.documentElement;
    if (!root) return;
    if (root !== marker.root) {
      // A new root: the marker starts over on it.
      restart(marker);
      return;
    }
    if (root.lastElementChild === marker.host) return;
    if (++marker.moves > MAX_MOVES) {
      defeated(marker, 'moved over');
      return;
    }
    root.appendChild(marker.host);
  }

  function watch(marker) {
    marker.observer = new MutationObserver(function () {
      if (state.shown === marker) keepLast(marker);
    });
    marker.observer.observe(marker.root, {childList: true});
    (function frame() {
      if (state.shown !== marker) return;
      keepLast(marker);
      if (state.shown !== marker) return;
      if (marker.covered) {
        if (marker.held) reHold(marker);
        if (rootEffects(marker.root, false).length) {
          // The root took an effect of its own since: the marker starts
          // over, once the effect's transition ended.
          restart(marker);
          return;
        }
      }
      var why = defeat(marker);
      if (why) defeated(marker, why);
      else marker.frame = requestAnimationFrame(frame);
    })();
  }

  // A page script that wrote the root's style while a covered page's
  // marker is there: its effects are held off again.
  function reHold(marker) {
    var root = marker.root;
    for (var i = 0; i < marker.held.saved.length; ++i) {
      var s = marker.held.saved[i];
      if (root.style.getPropertyValue(s.name) === s.set && root.style.getPropertyPriority(s.name) === 'important')
        continue;
      s.value = root.style.getPropertyValue(s.name);
      s.priority = root.style.getPropertyPriority(s.name);
      root.style.setProperty(s.name, s.set, 'important');
    }
  }

  function restart(marker) {
    takeAway(marker);
    state.wanted = marker.request;
    settle(marker.request);
  }

  function place(request) {
    state.wanted = null;
    var root = document.documentElement;
    var marker = {request: request, serial: request.serial, covered: request.covered, root: root, moves: 0};
    try {
      var made = makeHost(request, root);
      marker.host = made.host;
      marker.sheet = made.sheet;
      marker.px = made.px;
      marker.left = 0;
      marker.top = 0;
      marker.held = request.covered ? holdOff(root) : null;
      root.appendChild(marker.host);
      showHeld(request);
      state.shown = marker;
      var why = defeat(marker);
      if (why) defeated(marker, why);
      else watch(marker);
    } catch (e) {
      // A document the marker cannot go into (no root, or not one that
      // draws an element of the page's kind).
      showHeld(request);
      defeated(marker, 'no marker: ' + e);
    }
  }

  function takeAway(marker) {
    if (state.shown === marker) state.shown = null;
    if (marker.observer) marker.observer.disconnect();
    if (marker.frame) cancelAnimationFrame(marker.frame);
    if (marker.host) marker.host.remove();
    if (marker.held) giveBack(marker.held);
    marker.held = null;
  }

  function defeated(marker, why) {
    takeAway(marker);
    if (typeof window.zandrelMarkerDefeated === 'function') {
      try {
        window.zandrelMarkerDefeated(marker.serial, why);
      } catch (e) {
      }
    }
  }

  window.zandrelPageMarker = {
    // The serial's marker, once the page shows what it brought; covered: the
    // page is out of sight, and its root's effects may be held off.
    mark: function (serial, first, second, cell, covered) {
      if (state.shown) takeAway(state.shown);
      showHeld(state.wanted);
      if (!document.documentElement) {
        state.wanted = null;
        return false;
      }
      var request = {serial: serial, first: first, second: second, cell: cell, covered: !!covered, holds: [],
                     hidden: new WeakSet()};
      state.wanted = request;
      settle(request);
      return true;
    },
    // The serial's marker goes, or never comes; another serial's stays.
    // still: a covered page stays out of sight for now (it was prepared
    // ahead), its animations held at their start until it comes in front.
    unmark: function (serial, still) {
      if (state.wanted && state.wanted.serial === serial) {
        showHeld(state.wanted);
        state.wanted = null;
      }
      if (state.shown && state.shown.serial === serial) {
        var covered = state.shown.covered;
        takeAway(state.shown);
        // A page held still while out of sight is, from this frame on, as
        // it comes in front.
        if (covered && window.zandrelHold) window.zandrelHold.release(!!still);
      }
      return true;
    }
  };
})();
