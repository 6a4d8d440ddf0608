// "Preferenze di Tobbin": the persona's own notices, then one switch per
// notification type and channel.
import { Dialog, DialogBody, DialogContent, DialogDescription, DialogHeader, DialogTitle, Switch } from "@/ui/kit";
import { useTranslate } from "@/platform/i18n/locale";
import { AGENT_PREFERENCE, PREFERENCE_CHANNELS, PREFERENCE_TYPES, isPreferenceEnabled } from "./preferences";
import type { Preferences } from "./usePreferences";

const TYPE_LABELS: Record<(typeof PREFERENCE_TYPES)[number], string> = {
  chat: "notifications.typeChat",
  assignment: "notifications.typeAssignment",
  due_soon: "notifications.typeDueSoon",
  overdue: "notifications.typeOverdue",
  mention: "notifications.typeMention",
  comment: "notifications.typeComment",
};
const CHANNEL_LABELS: Record<(typeof PREFERENCE_CHANNELS)[number], string> = {
  in_app: "notifications.inApp",
  email: "common.email",
};

export function PreferencesDialog({ preferences, onClose }: { preferences: Preferences; onClose(): void }) {
  const t = useTranslate();
  const { rows, store } = preferences;
  const loadingFirst = preferences.loading && rows.length === 0;
  const toggle = (type: string, channel: string, enabled: boolean) => void store?.setPreference(type, channel, enabled);
  return (
    <Dialog open onOpenChange={(open) => !open && onClose()}>
      <DialogContent busy={false}>
        <DialogHeader>
          <DialogTitle>{t("tobbin.prefsTitle")}</DialogTitle>
          <DialogDescription>{t("notifications.prefsBody")}</DialogDescription>
        </DialogHeader>
        <DialogBody className="space-y-4 text-sm">
          <label className="flex items-center justify-between gap-3 font-medium">
            {t("tobbin.agentNotices")}
            <Switch
              checked={isPreferenceEnabled(rows, AGENT_PREFERENCE.type, AGENT_PREFERENCE.channel)}
              disabled={loadingFirst}
              onChange={(event) => toggle(AGENT_PREFERENCE.type, AGENT_PREFERENCE.channel, event.target.checked)}
            />
          </label>
          <p className="text-xs text-muted-foreground">{t("tobbin.agentNoticesNote")}</p>
          {loadingFirst ? (
            <p className="text-muted-foreground">{t("notifications.loadingPreferences")}</p>
          ) : (
            <table className="w-full">
              <thead>
                <tr className="text-xs text-muted-foreground">
                  <th />
                  {PREFERENCE_CHANNELS.map((channel) => (
                    <th key={channel} className="px-2 font-normal">
                      {t(CHANNEL_LABELS[channel])}
                    </th>
                  ))}
                </tr>
              </thead>
              <tbody>
                {PREFERENCE_TYPES.map((type) => (
                  <tr key={type}>
                    <th scope="row" className="py-1 text-left font-normal">
                      {t(TYPE_LABELS[type])}
                    </th>
                    {PREFERENCE_CHANNELS.map((channel) => (
                      <td key={channel} className="px-2 text-center">
                        <Switch
                          aria-label={t("notifications.channelFor", {
                            channel: t(CHANNEL_LABELS[channel]),
                            type: t(TYPE_LABELS[type]),
                          })}
                          checked={isPreferenceEnabled(rows, type, channel)}
                          onChange={(event) => toggle(type, channel, event.target.checked)}
                        />
                      </td>
                    ))}
                  </tr>
                ))}
              </tbody>
            </table>
          )}
          {preferences.error && (
            <p role="alert" className="text-destructive">
              {preferences.error}
            </p>
          )}
        </DialogBody>
      </DialogContent>
    </Dialog>
  );
}
