import { useEffect, useState, type ComponentType, type JSX } from "react";
import { loadOnce } from "./preloadableLazy";

export type LaterComponent<P extends object> = ((props: P) => JSX.Element | null) & {
  /** Starts loading the code at once (a failure is left to the mount). */
  preload(): void;
};

/**
 * A component that draws nothing until its code is in and then mounts it,
 * without suspending: for what works in the background and shows nothing at
 * first, so that it neither delays nor holds back the window's first view.
 * A failed load reaches the nearest error boundary.
 */
export function mountWhenLoaded<P extends object>(load: () => Promise<ComponentType<P>>): LaterComponent<P> {
  let loaded: ComponentType<P> | null = null;
  const start = loadOnce(() => load().then((component) => (loaded = component)));

  function WhenLoaded(props: P) {
    const [Shown, setShown] = useState<ComponentType<P> | null>(() => loaded);
    const [failure, setFailure] = useState<unknown>(null);
    useEffect(() => {
      if (Shown) return;
      let mounted = true;
      start().then(
        (component) => mounted && setShown(() => component),
        (failed: unknown) => mounted && setFailure(() => failed ?? new Error("The code did not load")),
      );
      return () => {
        mounted = false;
      };
    }, [Shown]);
    if (failure) throw failure;
    return Shown ? <Shown {...props} /> : null;
  }
  return Object.assign(WhenLoaded, {
    preload: () => {
      start().catch(() => undefined);
    },
  });
}
