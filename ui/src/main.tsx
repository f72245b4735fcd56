import { render } from 'preact';
import { App } from './App';
import './index.css';
import './lib/salvataggiInSospeso';
import { runSelfCheck } from './selfCheck';
import { avviaLingua } from './stores/lingua';
import { isDesktop, shell } from './transport';

// The stored language's dictionary comes first, so that the first frame is already in it;
// a dictionary that fails to load leaves the Italian texts.
void avviaLingua().finally(() => {
  render(<App />, document.getElementById('root')!);
});

// Only the window under test runs the start-up check: it calls a command that does not exist and
// leaves a mark in local storage, which a user's window must not do.
if (isDesktop()) {
  shell('test_hooks').then(
    (enabled) => {
      if (enabled === true) void runSelfCheck();
    },
    () => {},
  );
}
