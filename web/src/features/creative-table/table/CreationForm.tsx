import { useEffect, useState, type FormEvent } from "react";
import { useLocale } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit/Button";
import { Input } from "@/ui/kit/fields";
import { loadBrainstormingProjects, startBrainstorming } from "../api/services";

const PROJECTS_EVERY_MS = 5000;

/** The form of a new table: a project the user belongs to and a theme of at most 150 characters. */
export function CreationForm({
  lockedProject,
  onStarted,
}: {
  lockedProject: string | null;
  onStarted: (id: string) => void;
}) {
  const { t } = useLocale();
  const [projects, setProjects] = useState<Array<{ id: string; name: string }>>([]);
  const [projectId, setProjectId] = useState(lockedProject ?? "");
  const [title, setTitle] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    let live = true;
    const load = () =>
      loadBrainstormingProjects().then(
        (list) => live && setProjects(list ?? []),
        () => live && setError(t("creativeTable.text.projectsUnavailable")),
      );
    void load();
    const timer = window.setInterval(load, PROJECTS_EVERY_MS);
    document.addEventListener("visibilitychange", load);
    return () => {
      live = false;
      window.clearInterval(timer);
      document.removeEventListener("visibilitychange", load);
    };
  }, [t]);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!projectId) return setError(t("creativeTable.text.chooseAProjectToStartTheCreativeTable"));
    setBusy(true);
    setError(null);
    try {
      const session = await startBrainstorming<{ id: string }>(title, [], projectId);
      onStarted(session.id);
    } catch (failure) {
      setError(failure instanceof Error && failure.message ? failure.message : t("creativeTable.text.startFailed"));
    } finally {
      setBusy(false);
    }
  };

  return (
    <form
      onSubmit={submit}
      className="mx-auto mt-16 flex w-full max-w-md flex-col gap-3 rounded-xl border bg-card p-5"
      data-testid="creative-table-new"
    >
      <h2 className="text-lg font-semibold">{t("creativeTable.text.newTable")}</h2>
      <label className="flex flex-col gap-1 text-sm">
        {t("creativeTable.text.project")}
        <select
          className="h-10 rounded-md border bg-background px-2"
          value={projectId}
          disabled={!!lockedProject}
          onChange={(event) => setProjectId(event.target.value)}
        >
          <option value="">{t("creativeTable.text.chooseProject")}</option>
          {projects.map((project) => (
            <option key={project.id} value={project.id}>
              {project.name}
            </option>
          ))}
        </select>
      </label>
      <label className="flex flex-col gap-1 text-sm">
        {t("creativeTable.text.topic")}
        <Input value={title} maxLength={150} onChange={(event) => setTitle(event.target.value)} />
      </label>
      {error ? (
        <p role="alert" className="text-sm text-destructive">
          {error}
        </p>
      ) : null}
      <Button type="submit" disabled={busy || !title.trim()}>
        {t("creativeTable.text.startTable")}
      </Button>
    </form>
  );
}
