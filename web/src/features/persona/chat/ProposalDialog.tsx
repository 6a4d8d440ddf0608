// An autonomy action opened from Autopilot's log or the updates: the
// proposal it came from, as its Autopilot card, where a prepared one can be
// approved. The dialog stays open while an approval is being saved.
import { useEffect, useState } from "react";
import { backendClient } from "@/platform/backend";
import { useTranslate } from "@/platform/i18n/locale";
import { Dialog, DialogBody, DialogContent, DialogHeader, DialogTitle } from "@/ui/kit";
import { actionType, loadProposal, type LoggedAction, type ProposalLookup } from "./activityLog";
import { AutopilotCard } from "./AutopilotCard";
import { loadMessageActions } from "./autonomyActions";

function useProjectName(projectId: string | null): string | null {
  const [name, setName] = useState<string | null>(null);
  useEffect(() => {
    if (!projectId) return;
    let live = true;
    void backendClient
      .from("projects")
      .select("name")
      .eq("id", projectId)
      .maybeSingle<{ name: string }>()
      .then(({ data }) => live && setName(data?.name ?? null));
    return () => {
      live = false;
    };
  }, [projectId]);
  return name;
}

export function ProposalDialog({
  row: opened,
  userId,
  onNavigate,
  onClose,
}: {
  row: LoggedAction;
  userId: string;
  onNavigate(path: string): void;
  onClose(): void;
}) {
  const t = useTranslate();
  const [row, setRow] = useState(opened);
  const [lookup, setLookup] = useState<ProposalLookup | null>(null);
  const [approving, setApproving] = useState(false);
  const projectName = useProjectName(row.project_id);
  useEffect(() => {
    let live = true;
    loadProposal(opened, userId)
      .then((found) => live && setLookup(found))
      .catch((failure: Error) => live && setLookup({ state: "failed", error: failure.message }));
    return () => {
      live = false;
    };
  }, [opened, userId]);
  const reload = () => {
    if (!row.message_id) return;
    void loadMessageActions(row.message_id)
      .then((rows) => {
        const fresh = rows.find((candidate) => candidate.id === row.id);
        if (fresh) setRow((current) => ({ ...current, ...fresh }));
      })
      .catch(() => undefined);
  };
  return (
    <Dialog open onOpenChange={(open) => !open && !approving && onClose()}>
      <DialogContent busy={false} hideCloseButton={approving}>
        <DialogHeader>
          <DialogTitle>{t("autopilot.proposalTitle")}</DialogTitle>
          <p className="text-sm text-muted-foreground">
            {projectName ?? t(`autonomy.action_${actionType(row.action)}`)}
          </p>
        </DialogHeader>
        <DialogBody className="text-sm">
          {lookup === null ? (
            <p>{t("autopilot.loading")}</p>
          ) : lookup.state === "unavailable" ? (
            <p>{t("autopilot.proposalUnavailable")}</p>
          ) : lookup.state === "failed" ? (
            <p role="alert" className="text-destructive">
              {lookup.error || t("autopilot.proposalLoadError")}
            </p>
          ) : (
            <AutopilotCard
              row={row}
              action={lookup.message.actions[lookup.index]}
              message={lookup.message}
              index={lookup.index}
              onChanged={reload}
              onNavigate={(path) => {
                onNavigate(path);
                onClose();
              }}
              onApproving={setApproving}
            />
          )}
        </DialogBody>
      </DialogContent>
    </Dialog>
  );
}
