import { useState } from "react";
import { agentErrorMessage } from "@/features/agents";
import { toast } from "@/features/toasts";
import { useTranslate } from "@/platform/i18n/locale";
import { translate } from "@/platform/i18n/translator";
import { Button } from "@/ui/kit/Button";
import { Input, Label } from "@/ui/kit/fields";

export type RemoteTokenFieldProps = {
  id: string;
  title: string;
  body: string;
  risk: string;
  placeholder: string;
  configuredText: string;
  configured: boolean;
  onConfiguredChange: (configured: boolean) => void;
  save: (token: string) => Promise<void>;
  remove: () => Promise<void>;
};

/**
 * A token teammates' runs use on this computer. It goes straight to the
 * agent host, which keeps it in its private credentials file; the page
 * never shows it again.
 */
export function RemoteTokenField(props: RemoteTokenFieldProps) {
  const t = useTranslate();
  const [value, setValue] = useState("");
  const [saving, setSaving] = useState(false);

  const save = async () => {
    setSaving(true);
    try {
      await props.save(value.trim());
      setValue("");
      props.onConfiguredChange(true);
      toast.success(translate("agentModels.claudeTokenSaved"));
    } catch (failure) {
      toast.error(agentErrorMessage(failure, translate("agentModels.claudeTokenFailed")));
    } finally {
      setSaving(false);
    }
  };
  const remove = async () => {
    setSaving(true);
    try {
      await props.remove();
      props.onConfiguredChange(false);
    } catch (failure) {
      // The token stays set; say why it could not go.
      toast.error(agentErrorMessage(failure, translate("agentModels.claudeTokenRemoveFailed")));
    } finally {
      setSaving(false);
    }
  };

  return (
    <div className="flex flex-col gap-1" data-testid={props.id}>
      <Label htmlFor={props.id + "-input"} className="font-medium">
        {props.title}
      </Label>
      <p className="text-sm text-muted-foreground">{props.body}</p>
      <p className="text-xs text-amber-600">{props.risk}</p>
      {props.configured ? (
        <div className="flex items-center gap-2">
          <span className="text-sm">{props.configuredText}</span>
          <Button type="button" variant="outline" size="sm" disabled={saving} onClick={() => void remove()}>
            {t("agentModels.claudeTokenRemove")}
          </Button>
        </div>
      ) : (
        <div className="flex items-center gap-2">
          <Input
            id={props.id + "-input"}
            type="password"
            autoComplete="off"
            value={value}
            placeholder={props.placeholder}
            onChange={(event) => setValue(event.target.value)}
          />
          <Button type="button" size="sm" disabled={saving || value.trim() === ""} onClick={() => void save()}>
            {t("agentModels.claudeTokenSave")}
          </Button>
        </div>
      )}
    </div>
  );
}
