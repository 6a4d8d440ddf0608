// Desktop notifications the web UI raises, and where their clicks lead.
export {
  NOTIFICATION_OPEN_EVENT,
  UPDATES_PATH,
  notificationHref,
  notifyDesktop,
  toastNotification,
  type DesktopNotice,
  type NotificationLinkFields,
} from "./desktopNotifications";
export { openNotificationPath, useDesktopNotificationNavigation } from "./notificationNavigation";
