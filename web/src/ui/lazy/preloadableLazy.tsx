import { lazy, useState, type ComponentType, type JSX } from "react";

export type PreloadableComponent<P extends object> = ((props: P) => JSX.Element) & {
  /** Starts loading the code; resolves once it is in (a failure is left to the first render). */
  preload(): Promise<void>;
};

/**
 * A component whose code loads when first needed, like `lazy`, but drawn at
 * once when its code came in earlier (`preload`). A suspended first render
 * shows its boundary's fallback, and React then holds back the next reveals
 * of the page for a moment; code fetched ahead of the page avoids both.
 */
export function preloadableLazy<P extends object>(load: () => Promise<ComponentType<P>>): PreloadableComponent<P> {
  let loaded: ComponentType<P> | null = null;
  let loading: Promise<ComponentType<P>> | null = null;
  const start = () => {
    loading ??= load().then(
      (component) => (loaded = component),
      (failure: unknown) => {
        // A later render tries again.
        loading = null;
        throw failure;
      },
    );
    return loading;
  };
  const Lazy = lazy(() => start().then((component) => ({ default: component })));

  function Preloadable(props: P) {
    // Chosen once per mount: switching the type later would remount the page.
    const [Shown] = useState<ComponentType<P> | typeof Lazy>(() => loaded ?? Lazy);
    return <Shown {...props} />;
  }
  return Object.assign(Preloadable, {
    preload: () =>
      start().then(
        () => undefined,
        () => undefined,
      ),
  });
}
