// "Da sapere": what the persona is following in the chat's scope (its
// missions), what it remembers there (each memory for its owner to forget),
// and what keeps it from observing the office.
import { format } from "date-fns";
import { useState } from "react";
import { useTobbinAssistant } from "@/features/assistant";
import { toast } from "@/features/toasts";
import { useTranslate } from "@/platform/i18n/locale";
import { forgetMemory, scopeMemories, type Memory } from "./memories";
import { MissionError } from "./MissionError";
import { openMissions, setMissionStatus, type Mission, type MissionStatus } from "./missions";
import { PersonaMarkdown } from "./PersonaMarkdown";

export type NotesObservation = {
  snapshot: Record<string, unknown> | null;
  error: string | null;
  refresh(): Promise<void>;
};

function MissionCard({
  mission,
  observation,
  onOpenProject,
  onNavigate,
}: {
  mission: Mission;
  observation: NotesObservation;
  onOpenProject(projectId: string | null): void;
  onNavigate(path: string): void;
}) {
  const t = useTranslate();
  const [saving, setSaving] = useState(false);
  const change = (status: MissionStatus) => {
    setSaving(true);
    setMissionStatus(mission.id, status)
      .then(() => observation.refresh())
      .catch((failure: Error) => toast.error(failure.message || t("tobbin.missionNotUpdated")))
      .finally(() => setSaving(false));
  };
  const paused = mission.status === "paused";
  return (
    <li className="space-y-1 rounded-md border p-2" data-mission={mission.id}>
      <p className="font-medium">{mission.goal}</p>
      {mission.summary ? (
        <>
          <PersonaMarkdown text={mission.summary} citations={mission.citations} onNavigate={onNavigate} />
          <button type="button" className="underline" onClick={() => onOpenProject(mission.projectId)}>
            {t("tobbin.openMissionChat")}
          </button>
        </>
      ) : (
        <p className="text-muted-foreground">{paused ? t("tobbin.missionPaused") : t("tobbin.missionWaiting")}</p>
      )}
      {mission.lastCheckedAt && (
        <p className="text-muted-foreground">
          {t("tobbin.lastCheck", { time: format(new Date(mission.lastCheckedAt), "dd/MM/yyyy HH:mm") })}
        </p>
      )}
      <div className="flex gap-2">
        <button
          type="button"
          className="rounded border px-2 py-0.5 disabled:opacity-50"
          disabled={saving}
          onClick={() => change(paused ? "active" : "paused")}
        >
          {paused ? t("tobbin.resumeMission") : t("tobbin.pauseMission")}
        </button>
        <button
          type="button"
          className="rounded border px-2 py-0.5 disabled:opacity-50"
          disabled={saving}
          onClick={() => change("completed")}
        >
          {t("tobbin.completeMission")}
        </button>
      </div>
    </li>
  );
}

function Memories({
  memories,
  observation,
  onNavigate,
}: {
  memories: Memory[];
  observation: NotesObservation;
  onNavigate(path: string): void;
}) {
  const t = useTranslate();
  // Forgotten here, gone at once; the observation read again confirms it.
  const [forgotten, setForgotten] = useState<ReadonlySet<string>>(new Set());
  const [forgetting, setForgetting] = useState(false);
  const forget = (id: string) => {
    setForgetting(true);
    forgetMemory(id)
      .then(() => {
        setForgotten((ids) => new Set(ids).add(id));
        return observation.refresh();
      })
      .catch((failure: Error) => toast.error(failure.message || t("tobbin.memoryNotForgotten")))
      .finally(() => setForgetting(false));
  };
  const shown = memories.filter((memory) => !forgotten.has(memory.id));
  if (!shown.length) return null;
  return (
    <section aria-label={t("tobbin.memoryTitle")} className="space-y-1">
      <h4 className="font-medium">{t("tobbin.memoryTitle")}</h4>
      <ul className="space-y-1">
        {shown.map((memory) => (
          <li key={memory.id} className="space-y-1 rounded-md border p-2" data-memory={memory.id}>
            <p>{memory.content}</p>
            {memory.source?.href ? (
              <button
                type="button"
                className="text-muted-foreground underline"
                onClick={() => onNavigate(memory.source!.href!)}
              >
                {memory.source.title}
              </button>
            ) : (
              memory.source && <p className="text-muted-foreground">{memory.source.title}</p>
            )}
            <button
              type="button"
              className="block rounded border px-2 py-0.5 disabled:opacity-50"
              disabled={forgetting}
              onClick={() => forget(memory.id)}
            >
              {t("tobbin.forgetMemory")}
            </button>
          </li>
        ))}
      </ul>
    </section>
  );
}

/** Present only when there is something to know; open, it takes the transcript's place. */
export function Notes({
  observation,
  projectId,
  open,
  onOpen,
  onOpenProject,
  onNavigate,
}: {
  observation: NotesObservation;
  projectId: string | null;
  open: boolean;
  onOpen(open: boolean): void;
  onOpenProject(projectId: string | null): void;
  onNavigate(path: string): void;
}) {
  const t = useTranslate();
  const { missionError } = useTobbinAssistant();
  const missions = openMissions(observation.snapshot, projectId);
  const memories = scopeMemories(observation.snapshot, projectId);
  if (!missions.length && !memories.length && !observation.error && !missionError) return null;
  return (
    <details
      className="mx-3 mt-2 rounded-md border px-2 py-1 text-xs"
      open={open}
      onToggle={(event) => onOpen(event.currentTarget.open)}
    >
      <summary className="cursor-pointer font-medium">{t("tobbin.notesTitle")}</summary>
      <div className="mt-1 space-y-2">
        {observation.error && (
          <p role="alert" className="text-destructive">
            {t("tobbin.observationUnavailable", { error: observation.error })}
          </p>
        )}
        <MissionError />
        {missions.length > 0 && (
          <section aria-label={t("tobbin.missionsTitle")} className="space-y-1">
            <h4 className="font-medium">{t("tobbin.missionsTitle")}</h4>
            <p className="text-muted-foreground">{t("tobbin.following")}</p>
            <ul className="space-y-1">
              {missions.map((mission) => (
                <MissionCard
                  key={mission.id}
                  mission={mission}
                  observation={observation}
                  onOpenProject={onOpenProject}
                  onNavigate={onNavigate}
                />
              ))}
            </ul>
          </section>
        )}
        {memories.length > 0 && <Memories memories={memories} observation={observation} onNavigate={onNavigate} />}
      </div>
    </details>
  );
}
