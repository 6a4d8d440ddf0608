import { useEffect, useState } from "react";
import { useLocale } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit/Button";
import { loadBrainstormingAgents } from "../api/services";
import type { CreativeTableStore } from "../model/useCreativeTableSession";
import {
  isConfigured,
  MAX_SHARED_AGENTS,
  offeredAgents,
  ownSeatIds,
  saveLabelKey,
  toggledSelection,
  type ShareableAgent,
} from "./sharedAgents";

/**
 * The participant's own agents to share at the table, and for the host the
 * persona. Saving seats the chosen agents, run on this computer, and goes back
 * to the table.
 */
export function AgentsPanel({
  store,
  accountId,
  userId,
  host,
  onDone,
}: {
  store: CreativeTableStore;
  accountId: string;
  userId: string;
  host: boolean;
  onDone: () => void;
}) {
  const { t } = useLocale();
  const seats = store.snapshot.agents;
  const [agents, setAgents] = useState<ShareableAgent[] | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [selected, setSelected] = useState(() => ownSeatIds(seats, userId));
  const [tobbin, setTobbin] = useState(() => seats.some((seat) => seat.is_tobbin));
  const [error, setError] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    let live = true;
    loadBrainstormingAgents(accountId, userId).then(
      (list) => live && setAgents(list),
      () => live && setLoadError(t("creativeTable.agents.loadFailed")),
    );
    return () => {
      live = false;
    };
  }, [accountId, userId, t]);

  const save = async () => {
    setSaving(true);
    setError(null);
    try {
      await store.setAgents(selected).catch(() => {
        throw new Error(t("creativeTable.agents.notUpdated"));
      });
      if (host && tobbin !== seats.some((seat) => seat.is_tobbin))
        await store.setTobbin(tobbin).catch(() => {
          throw new Error(t("creativeTable.agents.tobbinNotUpdated"));
        });
      onDone();
    } catch (failure) {
      setError((failure as Error).message);
    } finally {
      setSaving(false);
    }
  };

  const offered = agents ? offeredAgents(agents, seats, userId) : [];
  return (
    <section
      className="absolute inset-0 z-[1000] flex flex-col gap-3 overflow-auto bg-background p-4"
      data-testid="table-agents-panel"
      aria-label={t("creativeTable.agents.title")}
    >
      <header className="flex items-center gap-2">
        <h3 className="mr-auto font-semibold">{t("creativeTable.agents.title")}</h3>
        <span className="text-xs text-muted-foreground">
          {t("creativeTable.agents.chosen", { count: selected.length, max: MAX_SHARED_AGENTS })}
        </span>
      </header>
      {loadError ? <p role="alert">{loadError}</p> : null}
      {agents && !offered.length ? <p className="text-sm">{t("creativeTable.agents.none")}</p> : null}
      <ul className="grid gap-2 sm:grid-cols-2">
        {offered.map((agent) => {
          const chosen = selected.includes(agent.id);
          const configured = isConfigured(agent);
          return (
            <li key={agent.id}>
              <label
                className={`flex gap-2 rounded-md border p-3 text-sm ${configured ? "" : "opacity-60"}`}
                data-testid="shareable-agent"
              >
                <input
                  type="checkbox"
                  checked={chosen}
                  disabled={!chosen && (!configured || selected.length >= MAX_SHARED_AGENTS)}
                  onChange={() => setSelected((list) => toggledSelection(list, agent))}
                />
                <span className="flex flex-col gap-0.5">
                  <span className="font-medium">{agent.name}</span>
                  <span className="text-xs text-muted-foreground">
                    {configured ? `${agent.provider} · ${agent.model}` : t("creativeTable.agents.configureHint")}
                  </span>
                  {agent.description ? <span className="text-xs">{agent.description}</span> : null}
                  {agent.skills.length ? (
                    <span className="text-xs text-muted-foreground">
                      {agent.skills.map((skill) => skill.name).join(", ")}
                    </span>
                  ) : null}
                </span>
              </label>
            </li>
          );
        })}
      </ul>
      <label className="flex items-center gap-2 text-sm">
        <input
          type="checkbox"
          checked={tobbin}
          disabled={!host}
          onChange={(event) => setTobbin(event.target.checked)}
        />
        {t("creativeTable.agents.tobbin")}
      </label>
      {error ? (
        <p role="alert" className="text-sm text-destructive">
          {error}
        </p>
      ) : null}
      <div className="flex gap-2">
        <Button disabled={saving || !agents} onClick={() => void save()}>
          {t(saveLabelKey(selected, tobbin))}
        </Button>
        <Button variant="ghost" onClick={onDone}>
          {t("creativeTable.agents.back")}
        </Button>
      </div>
    </section>
  );
}
