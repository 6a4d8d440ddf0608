import { lazy, useState, type ComponentType, type JSX } from "react";

export type PreloadableComponent<P extends object> = ((props: P) => JSX.Element) & {
  /** Starts loading the code; resolves once it is in (a failure is left to the first render). */
  preload(): Promise<void>;
};

/** Loads once; a failed load is tried again by the next call. */
export function loadOnce<T>(load: () => Promise<T>): () => Promise<T> {
  let loading: Promise<T> | null = null;
  return () =>
    (loading ??= load().catch((failure: unknown) => {
      loading = null;
      throw failure;
    }));
}

/**
 * The component `start` loads, drawn at once when `current` already has it:
 * the shared body of `preloadableLazy` and `preloadableFrom`.
 */
export function preloadable<P extends object>(
  start: () => Promise<ComponentType<P>>,
  current: () => ComponentType<P> | null,
): PreloadableComponent<P> {
  const Lazy = lazy(() => start().then((component) => ({ default: component })));

  function Preloadable(props: P) {
    // Chosen once per mount: switching the type later would remount the page.
    const [Shown] = useState<ComponentType<P> | typeof Lazy>(() => current() ?? Lazy);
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

/**
 * A component whose code loads when first needed, like `lazy`, but drawn at
 * once when its code came in earlier (`preload`). A suspended first render
 * shows its boundary's fallback, and React then holds back the next reveals
 * of the page for a moment; code fetched ahead of the page avoids both.
 */
export function preloadableLazy<P extends object>(load: () => Promise<ComponentType<P>>): PreloadableComponent<P> {
  let loaded: ComponentType<P> | null = null;
  const start = loadOnce(() => load().then((component) => (loaded = component)));
  return preloadable(start, () => loaded);
}
