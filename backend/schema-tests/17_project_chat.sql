-- Project chat: a new message notifies the other members once (the mentioned
-- ones through their mention), only its author may announce it, and a member
-- deletes only their own messages.
begin;
select * from no_plan();

select tests.new_user('alice'), tests.new_user('bob'), tests.new_user('carol'), tests.new_user('dave');
select tests.new_account('Alfa', 'alice', 'bob', 'carol', 'dave');

select tests.act_as('alice');
create temporary table ids as select create_project('Chat', null, tests.account('Alfa')) as project;
grant select on ids to authenticated;
select add_project_member((select project from ids), tests.uid('bob'));
select add_project_member((select project from ids), tests.uid('carol'));
create temporary table message as
select (save_project_message(null, (select project from ids), 'Ciao @bob', array[tests.uid('bob')])).id;
grant select on message to authenticated;
select tests.act_as_operator();

create function pg_temp.notified() returns text language sql stable as $$
  select string_agg(split_part(u.email, '@', 1) || ':' || n.type, ',' order by u.email, n.type)
  from notifications n join auth.users u on u.id = n.recipient_user_id
  where n.project_message_id = (select id from message)
$$;

select is(tests.read_as('alice', $$select notify_chat_message((select project from ids), (select id from message))::text$$),
          '1', 'the author announces the message to the one member not mentioned');
select is(pg_temp.notified(), 'bob:project_mention,carol:chat',
          'carol is told of the message, bob only of his mention, dave (not a member) and alice of nothing');
select is(tests.read_as('alice', $$select notify_chat_message((select project from ids), (select id from message))::text$$),
          '0', 'announcing the message again notifies nobody twice');

select tests.refused('bob', $$select notify_chat_message((select project from ids), (select id from message))$$,
                     'PJ015', 'Messaggio non trovato.', 'only the author announces a message');
select tests.refused('alice', $$select notify_chat_message((select project from ids), gen_random_uuid())$$,
                     'PJ015', 'Messaggio non trovato.', 'an unknown message is refused');

select is(tests.read_as('bob', $$with gone as (delete from project_messages where id = (select id from message)
                                   returning id) select count(*)::text from gone$$),
          '0', 'a member cannot delete another member''s message');
select is(tests.read_as('alice', $$with gone as (delete from project_messages where id = (select id from message)
                                     and user_id = auth.uid() returning id) select count(*)::text from gone$$),
          '1', 'the author deletes their own message');

select * from finish();
rollback;
