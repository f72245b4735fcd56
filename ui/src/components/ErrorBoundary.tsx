import { Component, type ComponentChildren } from 'preact';
import { t } from '../lib/testi';

interface Props {
  children: ComponentChildren;
}

interface State {
  message: string | null;
}

/** Shows the message of a rendering failure in place of the view that failed. */
export class ErrorBoundary extends Component<Props, State> {
  state: State = { message: null };

  static getDerivedStateFromError(error: unknown): State {
    return { message: error instanceof Error ? error.message : String(error) };
  }

  componentDidCatch(error: unknown): void {
    console.warn('vista non disegnata:', error);
  }

  render() {
    if (this.state.message !== null) {
      return (
        <div class="card errore-vista" role="alert">
          {t('com.errore', this.state.message)}
        </div>
      );
    }
    return this.props.children;
  }
}
