import { Component, type ComponentChildren } from 'preact';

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

  render() {
    if (this.state.message !== null) {
      return <p class="avviso errore">Errore: {this.state.message}</p>;
    }
    return this.props.children;
  }
}
