-- Notifications of a new project chat message for the project's other
-- members. Mentioned members were told already by save_project_message; a
-- repeated call for the same message notifies nobody twice.
create function public.notify_chat_message(p_project_id uuid, p_message_id uuid)
returns integer
language plpgsql volatile security definer set search_path = ''
as $$
declare
  project public.projects := private.require_project(p_project_id);
  message public.project_messages;
  notified integer;
begin
  select * into message from public.project_messages where id = p_message_id and project_id = project.id;
  if not found or message.user_id is distinct from auth.uid() then
    raise exception 'Messaggio non trovato.' using errcode = 'PJ015';
  end if;
  insert into public.notifications (account_id, recipient_user_id, type, entity_type, entity_id, project_id,
                                    project_message_id, title, body)
  select project.account_id, m.user_id, 'chat', 'project_message', message.id, project.id, message.id,
         project.name, left(message.content, 500)
  from public.project_members m
  where m.project_id = project.id and m.user_id <> message.user_id
    and not (m.user_id = any (message.mention_user_ids))
    and exists (select 1 from public.account_members a
                where a.account_id = project.account_id and a.user_id = m.user_id)
    and not exists (select 1 from public.notifications n
                    where n.project_message_id = message.id and n.recipient_user_id = m.user_id
                      and n.type = 'chat');
  get diagnostics notified = row_count;
  return notified;
end
$$;

revoke all on function public.notify_chat_message(uuid, uuid) from public, anon;
grant execute on function public.notify_chat_message(uuid, uuid) to authenticated;
