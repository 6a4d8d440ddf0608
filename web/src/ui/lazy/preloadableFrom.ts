import type { ComponentType } from "react";
import { loadOnce, preloadable, type PreloadableComponent } from "./preloadableLazy";

type ComponentsOf<M> = { [K in keyof M]: M[K] extends ComponentType<never> ? K : never }[keyof M];
type PropsOf<C> = C extends ComponentType<infer P> ? P & object : never;

/**
 * Preloadable components out of one module loaded when the first of them is
 * needed: once the module is in (`preload`), every one of them draws at once.
 */
export function preloadableFrom<M>(load: () => Promise<M>) {
  let loaded: M | null = null;
  const start = loadOnce(() => load().then((module) => (loaded = module)));
  return {
    preload: (): Promise<void> =>
      start().then(
        () => undefined,
        () => undefined,
      ),
    component<K extends ComponentsOf<M>>(name: K): PreloadableComponent<PropsOf<M[K]>> {
      type Component = ComponentType<PropsOf<M[K]>>;
      return preloadable(
        () => start().then((module) => module[name] as Component),
        () => (loaded ? (loaded[name] as Component) : null),
      );
    },
  };
}
