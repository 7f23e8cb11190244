// The frame marker, in the runner's own world: two cells of a serial's
// colours at the page's top left corner, drawn as their own colours
// whatever the page does.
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

  var state = {
    shown: null  // the marker in the page
  };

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
          // over.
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
    place(marker.request);
  }

  function place(request) {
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
      state.shown = marker;
      var why = defeat(marker);
      if (why) defeated(marker, why);
      else watch(marker);
    } catch (e) {
      // A document the marker cannot go into (no root, or not one that
      // draws an element of the page's kind).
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
    // The serial's marker; covered: the page is out of sight, and its root's
    // effects may be held off.
    mark: function (serial, first, second, cell, covered) {
      if (state.shown) takeAway(state.shown);
      if (!document.documentElement) return false;
      place({serial: serial, first: first, second: second, cell: cell, covered: !!covered});
      return true;
    },
    // The serial's marker goes; another serial's stays.
    unmark: function (serial) {
      if (state.shown && state.shown.serial === serial) takeAway(state.shown);
      return true;
    }
  };
})();
