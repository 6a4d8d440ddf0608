import { createMemoryGraphCache } from "./memoryGraphCache";
import { postMemoryGraphPage } from "./memoryRpc";

/** The page's one cache of the default memory graph. */
export const memoryGraphCache = createMemoryGraphCache(postMemoryGraphPage);
