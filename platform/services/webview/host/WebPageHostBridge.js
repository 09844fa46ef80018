// Defines one of the app's objects on the page: each member asks the host
// through a prompt (the host holds the dialog until the app answers) and
// returns the app's JSON answer, or undefined for none. The prompt is taken
// when the object is defined: before the page's scripts, on each new page.
(function (marker, name, members) {
  const ask = window.prompt.bind(window);
  const object = {};
  for (const member of members) {
    object[member] = function (...args) {
      const answer = ask(marker + "\n" + name + "\n" + member, JSON.stringify(args));
      return answer === null || answer === "" ? undefined : JSON.parse(answer);
    };
  }
  window[name] = object;
})
