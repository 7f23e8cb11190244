// The runner's script in every experiment's page, in a world of its own:
// page scripts see neither it nor the channel. A click on a "command::" link
// or the submit of a form to a "command::" action is cancelled and its
// address (with the form's fields, encoded as the browser posts them) goes
// to the runner. Until the channel is up nothing is cancelled: the
// navigation comes and is refused instead. The fields of a form sent
// without a submit event (a page script's form.submit()) are kept from its
// formdata event until the runner, which refused that navigation, takes
// them. The runner's frame marker, when the page hides or alters it, says
// so through the channel (zandrelMarkerDefeated), once the channel is up.
(function () {
  'use strict';
  var runner = null;
  var defeated = [];
  var building = false;
  var lastForm = null;
  function isCommand(address) {
    return typeof address === 'string' && address.substring(0, 9).toUpperCase() === 'COMMAND::';
  }
  function methodOf(form, submitter) {
    var m = submitter && submitter.hasAttribute('formmethod') ? submitter.getAttribute('formmethod')
                                                              : form.getAttribute('method');
    return (m || '').toLowerCase() === 'post' ? 'post' : 'get';
  }
  function actionOf(form, submitter) {
    return submitter && submitter.hasAttribute('formaction') ? submitter.getAttribute('formaction')
                                                             : form.getAttribute('action');
  }
  function encode(form, submitter) {
    building = true;
    try {
      var data = new FormData(form);
      if (submitter && submitter.name && submitter.type !== 'image') data.append(submitter.name, submitter.value);
      return new URLSearchParams(data).toString();
    } finally {
      building = false;
    }
  }
  // A form is sent by the subject when its submit comes while a trusted
  // click or key of the subject is being handled (the submit button's or
  // Enter's default action), not from a page script's timer.
  var acting = null;
  function act(e) {
    if (!e.isTrusted || acting) return;
    acting = e;
    setTimeout(function () { acting = null; }, 0);
  }
  ['click', 'keydown', 'keypress'].forEach(function (type) { window.addEventListener(type, act, true); });
  // How long ago the subject's act was made, by the page's clock, for the
  // runner to tell which act it was; -1: the page's script gave the command.
  function ageOf(e) {
    return e && e.isTrusted ? Math.max(performance.now() - e.timeStamp, 0) : -1;
  }
  // Which of the subject's acts it was: a click of the mouse, or a key (a
  // click that Enter or Space gave a button or a link counts no press).
  function kindOf(e) {
    if (!e) return '';
    if (e instanceof KeyboardEvent) return 'key';
    if (e instanceof MouseEvent) return e.detail > 0 ? 'pointer' : 'key';
    return '';
  }
  window.addEventListener('click', function (e) {
    if (!runner || e.defaultPrevented) return;
    var n = e.target;
    while (n && !(n.nodeType === 1 && (n.localName === 'a' || n.localName === 'area') && n.hasAttribute('href')))
      n = n.parentNode;
    if (!n) return;
    var address = n.getAttribute('href');
    if (!isCommand(address)) return;
    e.preventDefault();
    runner.command(address, '', ageOf(e), kindOf(e));
  });
  window.addEventListener('submit', function (e) {
    if (!runner || e.defaultPrevented) return;
    var form = e.target, submitter = e.submitter || null;
    var address = actionOf(form, submitter);
    if (!isCommand(address)) return;
    e.preventDefault();
    var body = encode(form, submitter);
    if (methodOf(form, submitter) === 'post') runner.command(address, body, ageOf(acting), kindOf(acting));
    else runner.command(address + '?' + body, '', ageOf(acting), kindOf(acting));
  });
  window.addEventListener('formdata', function (e) {
    if (building) return;
    lastForm = { method: methodOf(e.target, null), body: new URLSearchParams(e.formData).toString() };
  });
  window.zandrelMarkerDefeated = function (serial) {
    if (runner) runner.markerDefeated(String(serial));
    else defeated.push(String(serial));
  };
  window.zandrelTakeForm = function () {
    var form = lastForm;
    lastForm = null;
    return form;
  };
  new QWebChannel(qt.webChannelTransport, function (channel) {
    runner = channel.objects.runner;
    window.zandrelCommandsReady = true;
    defeated.splice(0).forEach(function (serial) { runner.markerDefeated(serial); });
  });
})();
