import { useState } from "react";
import type { AccountAgent, AgentCatalog, ModelChoice } from "@/features/agents";
import { useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit/Button";
import { Dialog, DialogBody, DialogContent, DialogFooter, DialogHeader, DialogTitle } from "@/ui/kit/Dialog";
import { ModelFields } from "./ModelFields";

/** The model this user runs an agent with on their side; the account's default stays as it is for the others. */
export function MyModelDialog({
  agent,
  binding,
  catalog,
  saving,
  onClose,
  onSave,
}: {
  agent: AccountAgent;
  binding: ModelChoice | null;
  catalog: AgentCatalog | null;
  saving: boolean;
  onClose(): void;
  onSave(choice: ModelChoice | null): void;
}) {
  const t = useTranslate();
  const [choice, setChoice] = useState<ModelChoice>(
    binding ?? { provider: agent.provider ?? "", model: agent.model ?? "" },
  );
  const complete = choice.provider.trim() !== "" && choice.model.trim() !== "";
  return (
    <Dialog open onOpenChange={(open) => (open || saving ? undefined : onClose())}>
      <DialogContent busy={saving}>
        <DialogHeader>
          <DialogTitle>{t("agentModels.yourModelFor", { name: agent.name })}</DialogTitle>
        </DialogHeader>
        <DialogBody>
          <ModelFields catalog={catalog} value={choice} hintKey="agentModels.configureForMe" onChange={setChoice} />
        </DialogBody>
        <DialogFooter>
          {binding ? (
            <Button variant="outline" disabled={saving} onClick={() => onSave(null)}>
              {t("agentModels.useDefault")}
            </Button>
          ) : null}
          <Button disabled={saving || !complete} onClick={() => onSave(choice)}>
            {t("common.save")}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}
