import { Pencil, SlidersHorizontal, Trash2 } from "lucide-react";
import type { AccountAgent, AgentCatalog, ModelChoice } from "@/features/agents";
import { AgentAvatarImage } from "@/features/avatars";
import { useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit/Button";
import { Card, CardContent } from "@/ui/kit/blocks";
import { formatModelRef } from "../model/formatModelRef";

export interface AgentCardProps {
  agent: AccountAgent;
  binding: ModelChoice | null;
  /** This computer's providers and models, for their names; null shows known names and ids. */
  catalog?: AgentCatalog | null;
  configurationLoading?: boolean;
  unavailableHere?: boolean;
  canWrite: boolean;
  canDelete: boolean;
  onEdit(): void;
  onDelete(): void;
  onOpenModel?(): void;
}

/** One agent on the members grid: face, name, models, description and skills; actions on hover. */
export function AgentCard({
  agent,
  binding,
  catalog = null,
  configurationLoading = false,
  unavailableHere = false,
  canWrite,
  canDelete,
  onEdit,
  onDelete,
  onOpenModel,
}: AgentCardProps) {
  const t = useTranslate();
  const fallback = t("users.notConfigured");
  const defaultModel = formatModelRef(agent, catalog) ?? fallback;
  const ownModel = (binding && formatModelRef(binding, catalog)) ?? formatModelRef(agent, catalog) ?? fallback;
  const persona = agent.is_tobbin === true;
  return (
    <Card data-testid="agent-card" data-agent-id={agent.id} className="group relative">
      <CardContent className="flex flex-col gap-2 pt-4">
        <div className="flex items-center gap-3">
          <AgentAvatarImage avatar={agent.avatar} name={t("archive.avatarOf", { name: agent.name })} />
          <div className="min-w-0">
            <p className="truncate font-medium">{agent.name}</p>
            <span className="rounded bg-muted px-2 py-0.5 text-xs">{t("users.kindAgent")}</span>
          </div>
        </div>
        <p className="text-xs text-muted-foreground">{t("agentModels.defaultOf", { model: defaultModel })}</p>
        <p className="text-xs text-muted-foreground">{t("agentModels.yoursOf", { model: ownModel })}</p>
        {agent.description ? <p className="line-clamp-3 text-sm">{agent.description}</p> : null}
        {unavailableHere ? (
          <span className="w-fit rounded bg-amber-100 px-2 py-0.5 text-xs text-amber-900">
            {t("agentModels.notAvailableHere")}
          </span>
        ) : null}
        <div className="flex flex-wrap items-center gap-1 text-xs">
          <span className="text-muted-foreground">{t("account.skills")}:</span>
          {agent.skills.length > 0
            ? agent.skills.map((skill) => (
                <span key={skill.id} className="rounded-full border px-2 py-0.5">
                  {skill.name}
                </span>
              ))
            : "—"}
        </div>
      </CardContent>
      <div className="absolute right-2 top-2 flex gap-1 opacity-0 transition-opacity focus-within:opacity-100 group-hover:opacity-100">
        {!persona && onOpenModel ? (
          <Button
            variant="ghost"
            size="icon"
            disabled={configurationLoading}
            title={t("agentModels.configureForMe")}
            aria-label={t("agentModels.yourModelFor", { name: agent.name })}
            onClick={onOpenModel}
          >
            <SlidersHorizontal aria-hidden className="size-4" />
          </Button>
        ) : null}
        {canWrite ? (
          <Button variant="ghost" size="icon" aria-label={t("users.editNamed", { name: agent.name })} onClick={onEdit}>
            <Pencil aria-hidden className="size-4" />
          </Button>
        ) : null}
        {canDelete && !persona ? (
          <Button
            variant="ghost"
            size="icon"
            aria-label={t("tasks.deleteNamed", { name: agent.name })}
            onClick={onDelete}
          >
            <Trash2 aria-hidden className="size-4" />
          </Button>
        ) : null}
      </div>
    </Card>
  );
}
