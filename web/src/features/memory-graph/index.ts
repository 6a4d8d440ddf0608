// The account's memory: the graph reader with its cache, the layout worker and the memory graph page.
import { preloadableLazy } from "@/ui/lazy/preloadableLazy";

/** The memory graph page, loaded with its renderer when first shown. */
export const MemoryGraphPage = preloadableLazy(() =>
  import("./view/MemoryGraphPage").then((module) => module.MemoryGraphPage),
);
export const TOBBIN_ACTIVITY_PATH = "/tobbin-activity";
export { useMemoryMapPreload } from "./model/useMemoryMapPreload";
export * from "./model/memoryKinds";
