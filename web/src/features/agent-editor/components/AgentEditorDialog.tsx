import { useEffect, useRef, useState, type FormEvent } from "react";
import { AgentAvatarImage } from "@/features/avatars";
import { useAuth } from "@/features/auth";
import { loadAvailableSkills, type Skill } from "@/features/tasks";
import { toast } from "@/features/toasts";
import { useTranslate } from "@/platform/i18n/locale";
import { isDesktopApp } from "@/platform/shell/desktop";
import { Button } from "@/ui/kit/Button";
import { Dialog, DialogBody, DialogContent, DialogFooter, DialogHeader, DialogTitle } from "@/ui/kit/Dialog";
import { Input, Label, Textarea } from "@/ui/kit/fields";
import { BALANCED_PROFILE } from "../model/capabilityPresets";
import { suggestAgentDescription } from "../model/descriptionSuggestion";
import { DESCRIPTION_LIMIT, submittedDraft, type EditorDraft } from "../model/editorDraft";
import { AgentAvatarPicker } from "./AgentAvatarPicker";
import { CapabilitySection } from "./CapabilitySection";
import { ModelFields, useAgentCatalog } from "./ModelFields";
import { SkillChips } from "./SkillChips";

export interface AgentEditorDialogProps {
  open: boolean;
  title: string;
  initial: EditorDraft;
  submitting: boolean;
  /** The persona: name, avatar and skills are fixed; a missing profile starts as Balanced. */
  builtIn?: boolean;
  onOpenChange(open: boolean): void;
  onSubmit(draft: EditorDraft): void;
}

/** An object URL for the chosen photo, released when the choice changes or the editor closes. */
function usePhotoPreview(file: File | null): string | null {
  const [url, setUrl] = useState<string | null>(null);
  useEffect(() => {
    if (!file) return setUrl(null);
    const next = URL.createObjectURL(file);
    setUrl(next);
    return () => URL.revokeObjectURL(next);
  }, [file]);
  return url;
}

function useOfferedSkills(enabled: boolean): { skills: Skill[]; loaded: boolean } {
  const { currentAccount, user } = useAuth();
  const [state, setState] = useState<{ skills: Skill[]; loaded: boolean }>({ skills: [], loaded: false });
  useEffect(() => {
    if (!enabled || !currentAccount || !user) return;
    let live = true;
    loadAvailableSkills(currentAccount.id, user.id).then(
      (skills) => live && setState({ skills, loaded: true }),
      (failure: unknown) => {
        if (!live) return;
        setState({ skills: [], loaded: true });
        toast.error(failure instanceof Error ? failure.message : String(failure));
      },
    );
    return () => {
      live = false;
    };
  }, [enabled, currentAccount, user]);
  return state;
}

/** Creates or edits an agent: identity, description, model, behaviour profile, quality review and skills. */
export function AgentEditorDialog({
  open,
  title,
  initial,
  submitting,
  builtIn = false,
  onOpenChange,
  onSubmit,
}: AgentEditorDialogProps) {
  const t = useTranslate();
  const [draft, setDraft] = useState<EditorDraft>(() =>
    builtIn && !initial.capabilityProfile ? { ...initial, capabilityProfile: BALANCED_PROFILE } : initial,
  );
  const photoPreview = usePhotoPreview(draft.avatarFile);
  const offered = useOfferedSkills(open && !builtIn);
  const catalog = useAgentCatalog();
  const suggestion = useRef<AbortController | null>(null);
  const [suggesting, setSuggesting] = useState(false);

  const cancelSuggestion = () => {
    suggestion.current?.abort();
    suggestion.current = null;
    setSuggesting(false);
  };
  useEffect(() => () => suggestion.current?.abort(), []);

  // Any change of what the description is written from makes a running suggestion stale.
  const edit = (patch: Partial<EditorDraft>) => {
    cancelSuggestion();
    setDraft((previous) => ({ ...previous, ...patch }));
  };

  const suggest = async () => {
    cancelSuggestion();
    const controller = new AbortController();
    suggestion.current = controller;
    setSuggesting(true);
    try {
      const description = await suggestAgentDescription(
        {
          name: draft.name,
          provider: draft.provider,
          model: draft.model,
          skills: offered.skills.filter((skill) => draft.skillIds.includes(skill.id)),
          behavior: draft.capabilityProfile,
          builtIn,
        },
        controller.signal,
      );
      if (suggestion.current === controller) setDraft((previous) => ({ ...previous, description }));
    } catch (failure) {
      if (controller.signal.aborted) return;
      toast.error(
        failure instanceof Error && failure.message ? failure.message : t("users.descriptionGenerationFailed"),
      );
    } finally {
      if (suggestion.current === controller) {
        suggestion.current = null;
        setSuggesting(false);
      }
    }
  };

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (!draft.name.trim() || submitting || suggesting) return;
    onSubmit(submittedDraft(draft));
  };

  const hasModel = !!draft.provider.trim() && !!draft.model.trim();
  return (
    <Dialog
      open={open}
      onOpenChange={(next) => {
        if (!next) cancelSuggestion();
        onOpenChange(next);
      }}
    >
      <DialogContent className="max-w-4xl" busy={submitting}>
        <form onSubmit={submit} className="flex min-h-0 flex-col">
          <DialogHeader>
            <DialogTitle>{title}</DialogTitle>
          </DialogHeader>
          <DialogBody className="grid gap-6 overflow-y-auto md:grid-cols-2">
            <div className="flex flex-col gap-4">
              <div className="flex flex-col gap-1.5">
                <Label htmlFor="agent-name">{t("users.agentName")}</Label>
                <Input
                  id="agent-name"
                  value={draft.name}
                  readOnly={builtIn}
                  placeholder={t("users.agentNamePlaceholder")}
                  onChange={(event) => edit({ name: event.target.value })}
                />
                {builtIn ? <p className="text-xs text-muted-foreground">{t("users.tobbinFixedIdentity")}</p> : null}
              </div>
              <div className="flex flex-col gap-1.5">
                <Label htmlFor="agent-description">{t("users.agentDescription")}</Label>
                <Textarea
                  id="agent-description"
                  rows={3}
                  maxLength={DESCRIPTION_LIMIT}
                  value={draft.description}
                  onChange={(event) => edit({ description: event.target.value })}
                />
                <p className="text-xs text-muted-foreground">{t("users.memberDescriptionHint")}</p>
                {isDesktopApp() ? (
                  <div className="flex flex-col items-start gap-1">
                    <Button
                      type="button"
                      variant="outline"
                      size="sm"
                      disabled={!hasModel || suggesting}
                      onClick={() => void suggest()}
                    >
                      {t(suggesting ? "users.generatingAgentDescription" : "users.suggestAgentDescription")}
                    </Button>
                    {!hasModel ? (
                      <p className="text-xs text-muted-foreground">{t("users.descriptionModelRequired")}</p>
                    ) : null}
                  </div>
                ) : null}
              </div>
              {builtIn ? (
                <div className="flex items-center gap-3">
                  <AgentAvatarImage avatar={draft.avatar} name={draft.name} className="size-14 text-3xl" />
                  <p className="text-xs text-muted-foreground">{t("users.tobbinFixedIdentity")}</p>
                </div>
              ) : (
                <AgentAvatarPicker
                  avatar={draft.avatar}
                  photoPreview={photoPreview}
                  onAvatar={(avatar) => edit({ avatar, avatarFile: null })}
                  onPhoto={(avatarFile) => edit({ avatarFile })}
                />
              )}
            </div>
            <div className="flex flex-col gap-4">
              <ModelFields
                catalog={catalog}
                value={{ provider: draft.provider, model: draft.model }}
                hintKey={builtIn ? "users.tobbinModelHint" : "users.providerAndModelHint"}
                onChange={(choice) => edit(choice)}
              />
              <CapabilitySection
                profile={draft.capabilityProfile}
                onProfile={(capabilityProfile) => edit({ capabilityProfile })}
                qualityReview={draft.qualityReview}
                onQualityReview={(qualityReview) => edit({ qualityReview })}
                provider={draft.provider}
                model={draft.model}
              />
              <section className="flex flex-col gap-2">
                <h4 className="text-sm font-semibold">{t("account.skills")}</h4>
                {builtIn ? (
                  <p className="text-sm text-muted-foreground">{t("users.tobbinFixedSkills")}</p>
                ) : (
                  <SkillChips
                    skills={offered.skills}
                    loaded={offered.loaded}
                    selected={draft.skillIds}
                    onChange={(skillIds) => edit({ skillIds })}
                  />
                )}
              </section>
            </div>
          </DialogBody>
          <DialogFooter>
            <Button type="button" variant="outline" onClick={() => onOpenChange(false)}>
              {t("common.cancel")}
            </Button>
            <Button type="submit" disabled={submitting || suggesting || !draft.name.trim()}>
              {t("common.save")}
            </Button>
          </DialogFooter>
        </form>
      </DialogContent>
    </Dialog>
  );
}
