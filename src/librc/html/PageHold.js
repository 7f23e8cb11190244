// A page loaded out of sight, held still until it comes in front, in the
// runner's own world. A page under the page shown is drawn (its frames are
// what proves it), but what moves by itself must not move there: the
// subject would meet it part-way through. Its pictures are not drawn until
// its proof is about to end (an animated picture starts when it is first
// drawn), and at that moment every animation of the page (its style
// sheets', its scripts', its SVG's) starts again from its start: the frame
// that then proves the page is its first, and it comes in front at once,
// within a frame of it. The hiding is an animation of the runner's own,
// which no sheet, content policy or body read of the page sees.
//
// release(): the page as it will come in front (its frame then proves it).
// show(): it is in front (a page taken as it was, unproven, is released
// then).
(function () {
  'use strict';
  if (window.zandrelHold) return;
  var hiding = [];
  var hidden = new WeakSet();
  var released = false;

  function hide(el) {
    if (hidden.has(el) || typeof el.animate !== 'function') return;
    hidden.add(el);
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

  window.zandrelHold = {
    release: function () {
      if (released) return;
      released = true;
      observer.disconnect();
      var ours = hiding.splice(0);
      for (var i = 0; i < ours.length; ++i) ours[i].cancel();
      // Back to their start: a running one, and one that ended while the
      // page was out of sight (played again from its start).
      var all = document.getAnimations();
      for (var j = 0; j < all.length; ++j) {
        var a = all[j];
        if (a.playState !== 'running' && a.playState !== 'finished') continue;
        try {
          a.currentTime = 0;
          if (a.playState === 'finished') a.play();
        } catch (e) {
        }
      }
      var roots = document.querySelectorAll('svg');
      for (var k = 0; k < roots.length; ++k) {
        var s = roots[k];
        if (typeof s.setCurrentTime === 'function' && !s.ownerSVGElement) s.setCurrentTime(0);
      }
      return true;
    },
    show: function () {
      return window.zandrelHold.release();
    }
  };
})();
