import { Component, type ReactNode } from "react";
import { LoadFailurePage } from "./LoadFailurePage";

type State = { failure: string | null };

/** A root that fails to load or render shows the failure page instead of a blank window. */
export class RootBoundary extends Component<{ children: ReactNode }, State> {
  state: State = { failure: null };

  static getDerivedStateFromError(error: unknown): State {
    return { failure: error instanceof Error ? error.message : String(error) };
  }

  render() {
    return this.state.failure === null ? this.props.children : <LoadFailurePage message={this.state.failure} />;
  }
}
