import { render } from 'preact';
import { App } from './App';
import './index.css';
import { runSelfCheck } from './selfCheck';
import { isDesktop } from './transport';

render(<App />, document.getElementById('root')!);

// Only the window runs the start-up check: in a browser its deliberate policy violation would
// show up as a console error.
if (isDesktop()) void runSelfCheck();
