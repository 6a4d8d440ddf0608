import { useCallback, useEffect, useRef, useState } from "react";
import { translate } from "@/platform/i18n/translator";
import { listProjectResources, signResourceUrls } from "../api/resources";
import { PROJECT_RESOURCES_CHANGED_EVENT, RESOURCE_URL_TTL_SECONDS, type ProjectResource } from "./resourceFiles";

// Signed links are renewed this long before they expire.
const RENEW_MARGIN_SECONDS = 300;

/** A project's resources with signed links to their files, reloaded on change and before the links expire. */
export function useProjectResources(projectId: string | null, active = true) {
  const [resources, setResources] = useState<ProjectResource[]>([]);
  const [urls, setUrls] = useState<Record<string, string>>({});
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const load = useRef(0);

  const refresh = useCallback(async () => {
    if (!projectId || !active) return;
    const mine = ++load.current;
    setLoading(true);
    try {
      const rows = await listProjectResources(projectId);
      const signed = await signResourceUrls(rows);
      if (mine !== load.current) return;
      setResources(rows);
      setUrls(signed);
      setError(null);
    } catch {
      if (mine === load.current) setError(translate("projectResources.listFailed"));
    } finally {
      if (mine === load.current) setLoading(false);
    }
  }, [projectId, active]);

  useEffect(() => {
    void refresh();
    const onChange = (event: Event) => {
      const changed = (event as CustomEvent<{ projectId?: string }>).detail?.projectId;
      if (!changed || changed === projectId) void refresh();
    };
    window.addEventListener(PROJECT_RESOURCES_CHANGED_EVENT, onChange);
    const renew = window.setInterval(() => void refresh(), (RESOURCE_URL_TTL_SECONDS - RENEW_MARGIN_SECONDS) * 1000);
    return () => {
      window.removeEventListener(PROJECT_RESOURCES_CHANGED_EVENT, onChange);
      window.clearInterval(renew);
    };
  }, [refresh, projectId]);

  return { resources, urls, loading, error, refresh };
}
