import { useEffect, useId, useState } from "react";
import { loadAccountAgents, type AccountAgent } from "@/features/agents";
import { useTranslate } from "@/platform/i18n/locale";

/** The account's agents that can prepare the analysis (never the persona). */
function useAnalysisAgents(accountId: string | null): AccountAgent[] {
  const [agents, setAgents] = useState<AccountAgent[]>([]);
  useEffect(() => {
    if (!accountId) return;
    let live = true;
    loadAccountAgents(accountId)
      .then((loaded) => live && setAgents(loaded.filter((agent) => !agent.is_tobbin)))
      .catch(() => live && setAgents([]));
    return () => {
      live = false;
    };
  }, [accountId]);
  return agents;
}

/** The agent picker of the analysis ("analysis" role) and of the plan ("planning" role). */
export function AnalysisAgentPicker({
  accountId,
  value,
  onChange,
  disabled,
  role = "analysis",
}: {
  accountId: string | null;
  value: string;
  onChange(agentId: string): void;
  disabled?: boolean;
  role?: "analysis" | "planning";
}) {
  const t = useTranslate();
  const id = useId();
  const agents = useAnalysisAgents(accountId);
  return (
    <div className="space-y-1">
      <label htmlFor={id} className="text-sm font-medium">
        {t(role === "analysis" ? "projectAnalysis.agentPicker" : "projectAnalysis.planningPicker")}
      </label>
      <select
        id={id}
        className="h-9 w-full rounded-md border border-input bg-card px-2 text-sm"
        value={value}
        disabled={disabled}
        onChange={(event) => onChange(event.target.value)}
      >
        <option value="">{t("projectAnalysis.pickAgent")}</option>
        {agents.map((agent) => (
          <option key={agent.id} value={agent.id}>
            {agent.name}
            {agent.skills.length ? ` · ${agent.skills.map((skill) => skill.name).join(", ")}` : ""}
          </option>
        ))}
      </select>
      <p className="text-xs text-muted-foreground">
        {t(role === "analysis" ? "projectAnalysis.agentHelp" : "projectAnalysis.planningHelp")}
      </p>
    </div>
  );
}
