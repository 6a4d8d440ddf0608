import { useEffect, useState, type FormEvent } from "react";
import { useAuth } from "@/features/auth";
import { OfficeStyleBlock } from "@/features/office-style";
import { ThemeSelect } from "@/features/theme";
import { toast } from "@/features/toasts";
import { useTranslate } from "@/platform/i18n/locale";
import { LanguageSelect } from "@/ui/LanguageSelect";
import { Button } from "@/ui/kit/Button";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "@/ui/kit/blocks";
import { Input, Label, Textarea } from "@/ui/kit/fields";
import { DESCRIPTION_MAX, memberProfileProblem, type MemberProfileForm } from "../model/memberProfile";
import { failureText, useWorkSchedule } from "../model/useWorkSchedule";
import { AvatarBlock } from "./AvatarBlock";
import { WorkScheduleBlock } from "./WorkScheduleBlock";

function formOf(profile: { full_name: string | null; description: string | null } | null): MemberProfileForm {
  return { fullName: profile?.full_name ?? "", description: profile?.description ?? "" };
}

/** The user's own name, description, language, theme and working hours. */
export function PersonalSection() {
  const t = useTranslate();
  const { profile, user, updateProfile } = useAuth();
  const schedule = useWorkSchedule(user?.id ?? null);
  const [form, setForm] = useState(() => formOf(profile));
  const [formDirty, setFormDirty] = useState(false);
  const [problem, setProblem] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    setForm(formOf(profile));
    setFormDirty(false);
  }, [profile?.full_name, profile?.description]);

  const edit = (patch: Partial<MemberProfileForm>) => {
    setForm((previous) => ({ ...previous, ...patch }));
    setFormDirty(true);
    setProblem(null);
  };

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (schedule.loading) return;
    const scheduleProblem = schedule.validate();
    if (scheduleProblem) return schedule.setError(scheduleProblem);
    const formProblem = memberProfileProblem(form);
    if (formProblem) return setProblem(formProblem);
    setSaving(true);
    try {
      await updateProfile({ fullName: form.fullName.trim(), description: form.description.trim() });
      if (!(await schedule.save())) return;
      setFormDirty(false);
      toast.success(t("profile.updated"));
    } catch (failure) {
      toast.error(failureText(failure, "profile.updateError"));
    } finally {
      setSaving(false);
    }
  };

  const busy = saving || schedule.loading || schedule.saving;
  return (
    <Card>
      <CardHeader>
        <CardTitle>{t("profile.personalTitle")}</CardTitle>
        <CardDescription>{t("profile.personalSubtitle")}</CardDescription>
      </CardHeader>
      <CardContent className="flex flex-col gap-6">
        <AvatarBlock />
        <ThemeSelect />
        <form className="flex flex-col gap-4" onSubmit={(event) => void submit(event)}>
          <WorkScheduleBlock value={schedule.value} disabled={busy} error={schedule.error} onChange={schedule.change} />
          <div className="flex flex-col gap-1.5">
            <Label htmlFor="profile-full-name">{t("auth.fullName")}</Label>
            <Input
              id="profile-full-name"
              placeholder={t("auth.namePlaceholder")}
              value={form.fullName}
              onChange={(event) => edit({ fullName: event.target.value })}
            />
          </div>
          <div className="flex flex-col gap-1.5">
            <Label htmlFor="profile-email">{t("common.email")}</Label>
            <Input
              id="profile-email"
              value={profile?.email ?? user?.email ?? ""}
              readOnly
              aria-describedby="profile-email-hint"
            />
            <p id="profile-email-hint" className="text-xs text-muted-foreground">
              {t("profile.emailLocked")}
            </p>
          </div>
          <div className="flex flex-col gap-1.5">
            <Label htmlFor="profile-description">{t("users.memberDescription")}</Label>
            <Textarea
              id="profile-description"
              maxLength={DESCRIPTION_MAX}
              value={form.description}
              onChange={(event) => edit({ description: event.target.value })}
              aria-describedby="profile-description-hint"
            />
            <p id="profile-description-hint" className="text-xs text-muted-foreground">
              {t("users.memberDescriptionHint")}
            </p>
          </div>
          <LanguageSelect id="language-profile" />
          {problem ? (
            <p role="alert" className="text-sm text-destructive">
              {problem}
            </p>
          ) : null}
          <div>
            <Button type="submit" disabled={!(formDirty || schedule.dirty) || busy}>
              {t("profile.saveChanges")}
            </Button>
          </div>
        </form>
        <div className="mt-6">
          <OfficeStyleBlock />
        </div>
      </CardContent>
    </Card>
  );
}
