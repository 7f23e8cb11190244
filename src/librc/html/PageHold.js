// A page loaded out of sight, held still until it comes in front, in the
// runner's own world. A page under the page shown is drawn (its frames are
// what proves it), but what moves by itself must not move there: the
// subject would meet it part-way through. Its pictures are not drawn until
// its proof is about to end (an animated picture starts when it is first
// drawn), and at that moment every animation of the page (its style
// sheets', its scripts', its SVG's) starts again from its start: the frame
// that then proves the page is its first. The page comes in front a frame
// or more later (more on a busy machine), and that time would be cut from
// the animations' first phase: so they start from their start once more
// when it is in front, and a first phase lasts at least its time on
// screen. The hiding is an animation of the runner's own, which no sheet,
// content policy or body read of the page sees.
//
// An animated picture cannot be held: it runs from the frame it is first
// drawn in, which is the frame that proves the page, out of sight, and the
// time until the page is in front would be cut from its first frame. So
// when the page comes in front, each picture that was held hidden starts
// again from its first frame too: its address set again, as it is,
// restarts it (a picture loaded is taken from memory, and the same frame
// stays on screen). The load (or error) event that gives is the runner's,
// not the page's: the page has had its own.
//
// release(keep): the page as it will come in front (its frame then proves
// it); keep: it stays out of sight a while yet (prepared ahead), its
// animations held at their start until show().
// show(): it is in front (a page taken as it was, unproven, is released
// then; one held at its start starts there; its pictures start again).
(function () {
  'use strict';
  if (window.zandrelHold) return;
  var hiding = [];
  var hidden = new WeakSet();
  var released = false;
  // Held at their start by release(keep), until the page is in front.
  var still = [];
  var stillRoots = [];
  // The pictures held hidden, started again once in front, and those whose
  // next load event is the runner's (with the address it set again: a page
  // that has since set another has caused the load itself).
  var pictures = [];
  var restarted = new WeakMap();

  // Registered before any script of the page: the page's own listeners,
  // on the document or the picture, never see the load it did not cause.
  // (A picture's load event never reaches the window.)
  function ours(e) {
    var set = restarted.get(e.target);
    if (!set) return;
    restarted.delete(e.target);
    if (e.target.getAttribute(set.name) === set.value) e.stopImmediatePropagation();
  }
  document.addEventListener('load', ours, true);
  document.addEventListener('error', ours, true);

  function hide(el) {
    if (hidden.has(el) || typeof el.animate !== 'function') return;
    hidden.add(el);
    pictures.push(el);
    hiding.push(el.animate([{visibility: 'hidden'}, {visibility: 'hidden'}], {duration: 1e12, fill: 'both'}));
  }

  function isPicture(el) {
    var tag = el.localName;
    return tag === 'img' || (tag === 'input' && el.getAttribute('type') === 'image') ||
           (tag === 'image' && el.namespaceURI === 'http://www.w3.org/2000/svg');
  }

  function scan(node) {
    if (node.nodeType !== 1) return;
    if (isPicture(node)) hide(node);
    if (node.firstElementChild) {
      var inside = node.querySelectorAll('img, input, image');
      for (var i = 0; i < inside.length; ++i)
        if (isPicture(inside[i])) hide(inside[i]);
    }
  }

  var observer = new MutationObserver(function (records) {
    for (var i = 0; i < records.length; ++i) {
      var added = records[i].addedNodes;
      for (var j = 0; j < added.length; ++j) scan(added[j]);
    }
  });
  observer.observe(document, {childList: true, subtree: true});

  // Every animation back at its start: a running one, one that ended while
  // the page was out of sight, and one held there; keep: held there, else
  // playing from there.
  function restart(keep) {
    var all = document.getAnimations();
    for (var j = 0; j < all.length; ++j) {
      var a = all[j];
      var held = still.indexOf(a) >= 0;
      if (!held && a.playState !== 'running' && a.playState !== 'finished') continue;
      try {
        a.currentTime = 0;
        if (keep) {
          a.pause();
          if (!held) still.push(a);
        } else if (a.playState !== 'running') {
          a.play();
        }
      } catch (e) {
      }
    }
    if (!keep) still = [];
    var roots = document.querySelectorAll('svg');
    for (var k = 0; k < roots.length; ++k) {
      var s = roots[k];
      if (typeof s.setCurrentTime !== 'function' || s.ownerSVGElement) continue;
      s.setCurrentTime(0);
      if (keep && !s.animationsPaused()) {
        s.pauseAnimations();
        stillRoots.push(s);
      }
    }
    if (!keep) {
      for (var m = 0; m < stillRoots.length; ++m) stillRoots[m].unpauseAnimations();
      stillRoots = [];
    }
  }

  function startPicturesAgain() {
    var again = pictures.splice(0);
    for (var i = 0; i < again.length; ++i) {
      var el = again[i];
      // A picture still loading starts when it is drawn, in front; one
      // that failed has nothing to start.
      if (el.localName !== 'img' || !el.isConnected || !el.complete || !el.naturalWidth) continue;
      var name = el.hasAttribute('src') ? 'src' : el.hasAttribute('srcset') ? 'srcset' : null;
      if (!name) continue;
      var value = el.getAttribute(name);
      try {
        restarted.set(el, {name: name, value: value});
        el.setAttribute(name, value);
      } catch (e) {
        restarted.delete(el);
      }
    }
  }

  window.zandrelHold = {
    release: function (keep) {
      var first = !released;
      if (first) {
        released = true;
        observer.disconnect();
        var ours = hiding.splice(0);
        for (var i = 0; i < ours.length; ++i) ours[i].cancel();
      }
      // Once playing from their start, the page's animations are left to
      // run until it is in front (show()).
      if (first || keep || still.length || stillRoots.length) restart(!!keep);
      return true;
    },
    show: function () {
      // Released out of sight and playing since: from their start again.
      var playing = released && !still.length && !stillRoots.length;
      window.zandrelHold.release(false);
      if (playing) restart(false);
      startPicturesAgain();
      return true;
    }
  };
})();
