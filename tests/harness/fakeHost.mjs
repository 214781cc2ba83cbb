// A fake host for the main page in Chromium: the script that installs it before the page's own.
// `answer` is an async function (command, args, fake) turned into source, so it may use nothing
// from its closure; `fake` holds the recorded calls and whatever `setup` (source) puts into it.
export function fakeHostScript(answer, setup = '') {
  return `(() => {
    const fake = { calls: [] };
    window.__fake = fake;
    ${setup}
    const answer = (${answer.toString()});
    window.glsmHost = {
      invoke(command, args) {
        fake.calls.push({ command, args });
        return Promise.resolve().then(() => answer(command, args || {}, fake));
      },
      listen() { return Promise.resolve(() => {}); },
      currentWindow: { label: 'main', onCloseRequested() { return Promise.resolve(() => {}); }, onFileDrop() { return Promise.resolve(() => {}); } },
    };
  })();`;
}
