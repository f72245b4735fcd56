import { render } from 'preact';
import { App } from './App';
import './index.css';
import { runSelfCheck } from './selfCheck';
import { isDesktop, shell } from './transport';

render(<App />, document.getElementById('root')!);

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
