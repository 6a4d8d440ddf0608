import { useMediaQuery } from "@/ui/useMediaQuery";

const NARROW_QUERY = "(max-width: 1023px)";

/** True on screens narrower than 1,024 px, where the board and the task's panel take turns. */
export function useNarrowScreen(): boolean {
  return useMediaQuery(NARROW_QUERY);
}
