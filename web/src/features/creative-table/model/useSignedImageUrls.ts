import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { translate } from "@/platform/i18n/translator";
import { signedImageUrls } from "../api/services";

const RESIGN_MS = 3_000_000;

type Item = { id: string; image_storage_path: string | null };

/** Signed links of the items' images, by item id, signed again every 50 minutes. */
export function useSignedImageUrls(items: readonly Item[], scope: string) {
  const paths = useMemo(
    () => [...new Set(items.flatMap((item) => (item.image_storage_path ? [item.image_storage_path] : [])))].sort(),
    [items],
  );
  const key = JSON.stringify([scope, paths]);
  const [byPath, setByPath] = useState<Map<string, string>>(new Map());
  const [error, setError] = useState<string | null>(null);
  const generation = useRef(0);
  const known = useRef(byPath);
  const pending = useRef<{ key: string; generation: number; promise: Promise<void> } | null>(null);

  const refresh = useCallback(
    (force = false) => {
      const mine = generation.current;
      if (!force && pending.current?.key === key && pending.current.generation === mine) return pending.current.promise;
      const wanted = force ? paths : paths.filter((path) => !known.current.has(path));
      const promise = signedImageUrls(wanted)
        .then((signed) => {
          if (mine !== generation.current) return;
          const next = new Map([...known.current].filter(([path]) => paths.includes(path)));
          for (const [path, url] of signed) next.set(path, url);
          known.current = next;
          setByPath(next);
          setError(null);
        })
        .catch((failure: unknown) => {
          if (mine !== generation.current) return;
          setError(
            failure instanceof Error && failure.message
              ? failure.message
              : translate("creativeTable.text.imagesUnavailable"),
          );
        });
      pending.current = { key, generation: mine, promise };
      return promise;
    },
    [key, paths],
  );

  useEffect(() => {
    generation.current += 1;
    void refresh();
    const timer = window.setInterval(() => void refresh(true), RESIGN_MS);
    return () => {
      window.clearInterval(timer);
      generation.current += 1;
    };
  }, [refresh]);

  const urls = useMemo(() => {
    const result = new Map<string, string>();
    for (const item of items) {
      const url = item.image_storage_path ? byPath.get(item.image_storage_path) : undefined;
      if (url) result.set(item.id, url);
    }
    return result;
  }, [items, byPath]);
  return { urls, error, refresh: () => refresh(true) };
}
