-- Invitations to one's table in the office. The office keeps no rooms in the
-- database yet, so every table is in the shared area, which any member of
-- the account may enter; one pending invitation per sender and recipient.

create table public.office_table_invitations (
  id uuid primary key default gen_random_uuid(),
  account_id uuid not null references public.accounts (id) on delete cascade,
  sender_id uuid not null references auth.users (id) on delete cascade,
  recipient_id uuid not null references auth.users (id) on delete cascade,
  room_id text not null,
  status text not null default 'pending' check (status in ('pending', 'accepted', 'later', 'declined')),
  expires_at timestamptz not null,
  created_at timestamptz not null default now(),
  check (sender_id <> recipient_id)
);
create index office_table_invitations_pending_idx
  on public.office_table_invitations (account_id, sender_id, recipient_id) where status = 'pending';

alter table public.office_table_invitations enable row level security;
grant select on public.office_table_invitations to authenticated;
create policy office_table_invitations_read on public.office_table_invitations for select to authenticated
  using ((sender_id = auth.uid() or recipient_id = auth.uid()) and private.is_account_member(account_id));

do $$
begin
  if not exists (select from pg_publication_tables where pubname = 'supabase_realtime' and schemaname = 'public'
                 and tablename = 'office_table_invitations') then
    alter publication supabase_realtime add table public.office_table_invitations;
  end if;
end
$$;

create function public.send_office_table_invitation(p_account_id uuid, p_recipient_id uuid)
returns jsonb
language plpgsql volatile security definer set search_path = ''
as $$
declare
  caller uuid := private.require_account_member(p_account_id);
  invitation uuid;
  sender_name text;
begin
  if p_recipient_id is null or p_recipient_id = caller then
    raise exception 'Scegli un collega da invitare.' using errcode = 'OF001';
  end if;
  if not exists (select 1 from public.account_members where account_id = p_account_id and user_id = p_recipient_id) then
    raise exception 'La persona non fa parte dell''account.' using errcode = 'OF002';
  end if;
  -- One at a time per pair, so two quick presses send one invitation.
  perform pg_advisory_xact_lock(hashtext(p_account_id::text || caller::text || p_recipient_id::text));
  if exists (select 1 from public.office_table_invitations
             where account_id = p_account_id and sender_id = caller and recipient_id = p_recipient_id
               and status = 'pending' and expires_at > now()) then
    return jsonb_build_object('status', 'already_pending', 'message', 'Hai già un invito attivo per questo collega');
  end if;
  insert into public.office_table_invitations (account_id, sender_id, recipient_id, room_id, expires_at)
  values (p_account_id, caller, p_recipient_id, '__shared__', now() + interval '15 minutes')
  returning id into invitation;
  select coalesce(nullif(btrim(full_name), ''), email) into sender_name from public.profiles where id = caller;
  insert into public.notifications (account_id, recipient_user_id, type, entity_type, entity_id, title, body)
  values (p_account_id, p_recipient_id, 'office_invitation', 'office_invitation', invitation, 'Invito al tavolo',
          coalesce(sender_name, 'Un collega') || ' ti invita al suo tavolo.');
  return jsonb_build_object('status', 'sent', 'message', 'Invito inviato', 'invitation_id', invitation);
end
$$;

revoke execute on function public.send_office_table_invitation(uuid, uuid) from public, anon;
grant execute on function public.send_office_table_invitation(uuid, uuid) to authenticated;
