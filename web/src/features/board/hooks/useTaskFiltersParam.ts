import { useCallback, useMemo } from "react";
import { useSearchParams } from "react-router";
import { filtersFromParams, paramsWithFilters, type TaskFilters } from "../model/filters";

/** The page's task filter, read from and written to its URL (replacing, never adding, a history entry). */
export function useTaskFiltersParam(): [TaskFilters, (filters: TaskFilters) => void] {
  const [params, setParams] = useSearchParams();
  const filters = useMemo(() => filtersFromParams(params), [params]);
  const setFilters = useCallback(
    (next: TaskFilters) => {
      setParams(
        (current) => {
          const written = paramsWithFilters(current, next);
          return written.toString() === current.toString() ? current : written;
        },
        { replace: true },
      );
    },
    [setParams],
  );
  return [filters, setFilters];
}
