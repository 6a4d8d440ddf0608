import { useCallback, useEffect, useRef, useState } from "react";
import { useAuth } from "@/features/auth";
import { backendClient, fetchAllPages, rowsOrThrow, callOfficeRpc } from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";
import { reloadProjects } from "@/features/projects-store";
import type { ProjectCsvRow } from "../model/projectCsv";
import { reuseErrorKey } from "../model/reuseErrors";

export interface ProjectTemplate {
  id: string;
  name: string;
  account_id: string;
}

/** A reuse failure with the translated text and the backend's code. */
export class ProjectReuseError extends Error {
  readonly key: string;
  constructor(key: string) {
    super(translate(key));
    this.name = "ProjectReuseError";
    this.key = key;
  }
}

function byName(a: ProjectTemplate, b: ProjectTemplate): number {
  return a.name.localeCompare(b.name) || a.id.localeCompare(b.id);
}

async function loadTemplates(accountId: string): Promise<ProjectTemplate[]> {
  const answer = await fetchAllPages<ProjectTemplate>((from, to) =>
    backendClient
      .from("project_templates")
      .select("id,name,account_id")
      .eq("account_id", accountId)
      .order("name")
      .order("id")
      .range(from, to)
      .returns<ProjectTemplate[]>(),
  );
  return rowsOrThrow(answer);
}

/** Duplicating projects, saving them as templates and creating projects from templates, for the current account. */
export function useProjectReuse({ loadTemplates: withTemplates = true }: { loadTemplates?: boolean } = {}) {
  const { user, currentAccount } = useAuth();
  const accountId = currentAccount?.id ?? null;
  const currentAccountRef = useRef(accountId);
  currentAccountRef.current = accountId;
  const [templates, setTemplates] = useState<ProjectTemplate[]>([]);
  const [loadingTemplates, setLoadingTemplates] = useState(withTemplates);
  const [error, setError] = useState<string | null>(null);
  const request = useRef(0);

  const refreshTemplates = useCallback(
    async ({ silent = false }: { silent?: boolean } = {}) => {
      if (!accountId) return;
      const mine = ++request.current;
      if (!silent) setLoadingTemplates(true);
      try {
        const found = await loadTemplates(accountId);
        if (mine !== request.current || currentAccountRef.current !== accountId) return;
        setTemplates(found);
        setError(null);
      } catch (failure) {
        if (mine === request.current) setError(translate(reuseErrorKey(failure)));
      } finally {
        if (mine === request.current) setLoadingTemplates(false);
      }
    },
    [accountId],
  );

  useEffect(() => {
    if (withTemplates) void refreshTemplates();
  }, [withTemplates, refreshTemplates]);

  /**
   * Runs one reuse procedure for the account current when it starts. The
   * backend checks that account; when the person switched account while a
   * copy was being made, the copy that the backend did make is reported as
   * made, not as failed.
   */
  const run = useCallback(
    async <T>(name: string, args: Record<string, unknown>): Promise<T> => {
      if (!user || !accountId) throw new Error(translate("projectReuse.noAccount"));
      let data: T | null;
      try {
        data = await callOfficeRpc<T>(name, { ...args, p_expected_account_id: accountId });
      } catch (failure) {
        if (currentAccountRef.current !== accountId) throw new ProjectReuseError("projectReuse.accountChanged");
        throw new ProjectReuseError(reuseErrorKey(failure));
      }
      if (data === null || data === undefined) throw new Error("Project reuse RPC returned no data");
      return data;
    },
    [user, accountId],
  );

  const duplicateProject = useCallback(
    async (sourceId: string, name: string): Promise<string> => {
      // The backend answers with the new project's row; an id alone serves as well.
      const created = await run<string | { id: string }>("duplicate_project", {
        source_id: sourceId,
        new_name: name.trim(),
      });
      await reloadProjects({ silent: true });
      return typeof created === "string" ? created : created.id;
    },
    [run],
  );

  const saveTemplate = useCallback(
    async (sourceId: string, name: string, description: string | null): Promise<ProjectTemplate> => {
      const template = await run<ProjectTemplate>("save_project_template", {
        source_id: sourceId,
        template_name: name.trim(),
        template_description: description?.trim() || null,
      });
      if (template.account_id === currentAccountRef.current)
        setTemplates((list) => [...list.filter((entry) => entry.id !== template.id), template].sort(byName));
      return template;
    },
    [run],
  );

  const createFromTemplate = useCallback(
    async (templateId: string, name: string, startDate: string, gitEnabled = true): Promise<{ id: string }> => {
      const project = await run<{ id: string }>("create_project_from_template", {
        template_id: templateId,
        project_name: name.trim(),
        project_start_date: startDate,
        p_git_enabled: gitEnabled,
      });
      await reloadProjects({ silent: true });
      return project;
    },
    [run],
  );

  /** A new project with the rows' tasks, created by the backend in one step: all of them, or no project. */
  const importProject = useCallback(
    async (name: string, rows: readonly ProjectCsvRow[], gitEnabled = true): Promise<{ id: string }> => {
      const project = await run<{ id: string }>("import_project_csv", {
        project_name: name.trim(),
        p_rows: rows,
        p_git_enabled: gitEnabled,
      });
      await reloadProjects({ silent: true });
      return project;
    },
    [run],
  );

  return {
    templates,
    loadingTemplates,
    error,
    refreshTemplates,
    duplicateProject,
    saveTemplate,
    createFromTemplate,
    importProject,
  };
}
