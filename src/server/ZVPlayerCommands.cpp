// The commands a player takes, and the three roads they go by: one command,
// several in one POST, several one after the other's reply.
//
// Every command is a list of words written as JSON by the request road, so no
// value (a name, a search text, an id) can add or change words.
#include "ZVPlayer.h"

#include "DictionaryZorvo.h"
#include "Log.h"
#include "ZVCometdRequest.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// One sequence in flight, filed under the id of the message in flight. It
// owns its request; dropping the record drops the request and its notifiers.
struct Sequence {
    // Turns null by itself when the player is destroyed, so a record never holds a dangling
    // player.
    QPointer<ZVPlayer> player;
    // Shared because records are copied while a reply or failure is handled; the last copy to go
    // cancels the request.
    std::shared_ptr<ZVCometdRequest> request;
    List fragments;
    // Position in the fragments of the command now waiting for its reply, counted from 0.
    int index = 0;
    QPointer<QObject> target;
    bool hadTarget = false;
    SequenceAction action;
    ErrorAction error;
};

// One table for the sequences of all players, so a reply or failure finds its sequence by message
// id alone, and dropSequences has to pick out its own player's records.
QHash<int, Sequence>& sequences()
{
    static auto* s = new QHash<int, Sequence>();  // lives for the process
    return *s;
}

// The request may be reporting to us right now: it goes at the end of the pass.
std::shared_ptr<ZVCometdRequest> owned(std::unique_ptr<ZVCometdRequest> request)
{
    // Cancelling takes effect at once, but deleteLater leaves the object in place until control is
    // back in the event loop. A plain delete here could destroy the request inside its own
    // callback, since serializedNext and serializedError may let go of the last copy there.
    return std::shared_ptr<ZVCometdRequest>(request.release(), [](ZVCometdRequest* r) {
        r->cancel();
        r->deleteLater();
    });
}

const QString kMixer = QStringLiteral("mixer");
const QString kPlaylist = QStringLiteral("playlist");
const QString kVolumeWord = QStringLiteral("volume");
const QString kOwnTag = QStringLiteral("zorvo:1");  // marks the volume commands this controller sent

// Turns a step into the number sent after the sign: 0.4 gives 1, 2.7 gives 2, 250 gives 100, and
// NaN or infinity gives 1. Negative steps also give 1, as the direction comes from the caller's
// sign.
int stepWord(float step)
{
    // The whole part, at least 1.
    if (!std::isfinite(step) || step < 1)
        return 1;
    return int(std::min(step, 100.0f));
}

}  // namespace

void ZVPlayer::resetSequences() { sequences().clear(); }

int ZVPlayer::pendingSequences() { return int(sequences().size()); }

// Ends this player's sequences without calling their actions or error actions. Records whose
// player is already gone are swept out on the same pass.
void ZVPlayer::dropSequences()
{
    auto& all = sequences();
    for (auto it = all.begin(); it != all.end();) {
        if (!it->player || it->player == this)
            it = all.erase(it);
        else
            ++it;
    }
}

// --- The roads -----------------------------------------------------------------------------------

int ZVPlayer::requestCMD(const Value& fragment, QObject* target, const MessageAction& action, const FeedbackAction& feedback,
                         const ErrorAction& error)
{
    ZVServer* s = server();
    if (!s)
        return -1;
    return s->requestCometCMD(fragment, this, target, action, feedback, error);
}

int ZVPlayer::requestCMD(const Value& fragment, QObject* target, const MessageAction& action, const ErrorAction& error)
{
    return requestCMD(fragment, target, action, FeedbackAction(), error);
}

int ZVPlayer::requestCMD(const Value& fragment) { return requestCMD(fragment, nullptr, MessageAction(), FeedbackAction(), ErrorAction()); }

// Gathers the fragments into one request and posts it once. The return value tells only what was
// queued; replies reach the action later.
List ZVPlayer::requestMultipleCMDs(const List& fragments, QObject* target, const MessageAction& action,
                                   const FeedbackAction& feedback, const ErrorAction& error)
{
    if (fragments.isNull() || fragments.isEmpty())
        return List::null();
    ZVCometdRequest* request = ZVCometdRequest::RequestWithServer(server(), this);
    if (!request)
        return List::null();
    request->setTarget(target, action, feedback, error);
    List ids;
    for (const Value& fragment : fragments) {
        const int id = request->addRequestWithJSONFragment(fragment);
        // A fragment that gets no id is left out and the rest still go, so the list can be shorter
        // than the fragments and its positions need not match theirs.
        if (id >= 0)
            ids.append(id);
    }
    if (ids.isEmpty()) {
        request->cancel();
        return List::null();
    }
    request->call();
    return ids;
}

void ZVPlayer::playlistMultipleCMDs(const List& fragments)
{
    requestMultipleCMDs(fragments, nullptr, MessageAction(), FeedbackAction(), ErrorAction());
}

// Sends only the first fragment; serializedNext sends each later one when the reply before it
// arrives. The player makes itself the target of the request, while the caller's target and
// actions wait in the record.
int ZVPlayer::requestMultipleCMDsSerialized(const List& fragments, QObject* target, const SequenceAction& action,
                                            const ErrorAction& error)
{
    if (fragments.isNull() || fragments.isEmpty())
        return -1;
    std::unique_ptr<ZVCometdRequest> made = ZVCometdRequest::create(server(), this);
    if (!made)
        return -1;
    // The callbacks can fire after the player is gone, so they hold a guarded pointer instead of a
    // bare this.
    QPointer<ZVPlayer> self(this);
    made->setTarget(this,
                    MessageAction{QStringLiteral("serializedNext"),
                                  [self](const Dict& reply) {
                                      if (self)
                                          self->serializedNext(reply);
                                  }},
                    FeedbackAction(),
                    [self](const QString& text, QObject* request) {
                        if (self)
                            self->serializedError(text, request);
                    });
    // Filled by position, so the values must stay in the order of the fields in Sequence. From
    // here on the record owns the request, and the early return below cancels it through the
    // deleter.
    Sequence sequence{this, owned(std::move(made)), fragments, 0, target, target != nullptr, action, error};
    const int id = sequence.request->addRequestWithJSONFragment(fragments.at(0));
    if (id < 0)
        return -1;
    // The record must be filed before the call: a reply or failure that finds no record under its
    // id is ignored, and the sequence would stop there.
    sequences().insert(id, sequence);
    sequence.request->call();
    return id;
}

// Takes the reply to the command in flight, sends the next fragment under a new id and then hands
// the reply to the caller. With three fragments, the replies at index 0 and 1 each send another;
// at index 2 the next would be 3, so nothing is filed again and the request goes with the local
// copy.
void ZVPlayer::serializedNext(const Dict& reply)
{
    if (reply.isNull())
        return;
    bool ok = false;
    const int id = textForm(reply.value(QStringLiteral("id"))).toInt(&ok);
    auto& all = sequences();
    const auto it = ok ? all.find(id) : all.end();
    if (it == all.end())
        return;
    // The copy keeps the request alive once the table entry is erased, which also makes the
    // iterator unusable.
    Sequence sequence = *it;
    all.erase(it);
    // The answered command leaves the request before the next one is added, so the request holds
    // just the message in flight. serializedError relies on this when it takes the first id as the
    // key.
    sequence.request->removeCommandWithID(id);
    const int next = sequence.index + 1;
    if (next < sequence.fragments.size()) {
        const int nextID = sequence.request->addRequestWithJSONFragment(sequence.fragments.at(next));
        if (nextID >= 0) {
            sequence.index = next;
            all.insert(nextID, sequence);
            sequence.request->call();
        } else {
            Log::line(QStringLiteral("Command sequence of %1 ended at an unusable command").arg(playerID_));
        }
    }
    // Comes last and works on the local copy, so the action may start or drop sequences without
    // disturbing this one. Without a target, or once the target is destroyed, the action is not
    // called.
    if (sequence.hadTarget && sequence.target && sequence.action)
        sequence.action(reply, this);
}

void ZVPlayer::serializedError(const QString& error, QObject* request)
{
    auto* failed = qobject_cast<ZVCometdRequest*>(request);
    // Anything that is not a comet request yields no ids and is ignored below.
    const QList<int> ids = failed ? failed->IDs() : QList<int>();
    auto& all = sequences();
    const auto it = ids.isEmpty() ? all.end() : all.find(ids.first());
    if (it == all.end())
        return;
    // A failed sequence ends here and leaves nothing behind: record, request, notifiers.
    const Sequence sequence = *it;
    // Erased before the caller hears of it, so an error action that starts a new sequence finds
    // the old one gone. The local copy still holds the request passed to it.
    all.erase(it);
    if (sequence.hadTarget && sequence.target && sequence.error)
        sequence.error(error, request);
}

// --- Transport, power, volume ------------------------------------------------------------------------

void ZVPlayer::doPlayPause(bool play)
{
    requestCMD(play ? List{QStringLiteral("play")} : List{QStringLiteral("pause"), 1});
}

void ZVPlayer::doSkip(bool forward)
{
    requestCMD(List{QStringLiteral("button"), forward ? QStringLiteral("jump_fwd") : QStringLiteral("jump_rew")});
}

void ZVPlayer::doPower(bool on) { requestCMD(List{QStringLiteral("power"), on ? 1 : 0}); }

void ZVPlayer::doMute(bool on)
{
    // Servers from 7.4 on take a repeated mute as a toggle: send only a change.
    const ZVServer* s = server();
    // Any state other than On counts as not muted, so switching mute off is also skipped then.
    // Without the context-menu ability the command goes out even when nothing changes.
    if (on == (mute() == SyncedState::On) && s && s->canContextMenu())
        return;
    requestCMD(List{kMixer, QStringLiteral("muting"), on ? 1 : 0});
}

void ZVPlayer::doVolume(float volume) { volumeCommand(volume); }

// The result has three cases: a message id when a command went out, 0 when the rounded volume is
// already set, and -1 for a volume that is not finite or a command that could not be sent.
int ZVPlayer::volumeCommand(float volume)
{
    if (!std::isfinite(volume))
        return -1;
    // A negative number would be read by the server as a step down.
    volume = std::clamp(volume, 0.0f, 100.0f);
    const long whole = std::lround(volume);
    // Whole numbers are compared because only those are sent: from 41.6 to 42.4 both round to 42,
    // so the new fraction is kept locally and no command goes out.
    if (whole == std::lround(this->volume())) {
        setVolume(volume);
        return 0;
    }
    const int id = requestCMD(List{kMixer, kVolumeWord, int(whole), kOwnTag});
    // A command that did not go out leaves the volume as the server has it.
    if (id < 0)
        return id;
    setVolume(volume);
    volumeFollowed(volume);
    return id;
}

void ZVPlayer::doVolumeWithNumber(const Value& volume) { doVolume(float(volume.toDouble())); }

int ZVPlayer::doVolumeUp(float step)
{
    // The sign makes the word a relative step, so it has to travel as text; a bare number would
    // set the volume itself.
    const int id = requestCMD(List{kMixer, kVolumeWord, QStringLiteral("+%1").arg(stepWord(step)), kOwnTag});
    if (id >= 0)
        setStepEstimate(step);
    return id;
}

int ZVPlayer::doVolumeDown(float step)
{
    const int id = requestCMD(List{kMixer, kVolumeWord, QStringLiteral("-%1").arg(stepWord(step)), kOwnTag});
    if (id >= 0)
        setStepEstimate(-step);
    return id;
}

void ZVPlayer::setStepEstimate(float step)
{
    // Only a player with absolute volume has a number to count on from; for the others no estimate
    // is made.
    if (volumeFeatureLevel() != VolumeLevel::Absolute || !std::isfinite(step))
        return;
    // An estimate until the next status brings the server's value.
    const float estimate = std::clamp(volume() + step, 0.0f, 100.0f);
    setValueForKeySilently(QStringLiteral("volume"), double(estimate));
    volumeFollowed(estimate);
}

// --- Playlist ------------------------------------------------------------------------------------------

int ZVPlayer::gotoTrack(int index, QObject* target, const MessageAction& action, const ErrorAction& error)
{
    return requestCMD(List{kPlaylist, QStringLiteral("index"), index}, target, action, error);
}

int ZVPlayer::moveTrack(int from, int to, QObject* target, const MessageAction& action, const ErrorAction& error)
{
    return requestCMD(List{kPlaylist, QStringLiteral("move"), from, to}, target, action, error);
}

int ZVPlayer::deleteTrack(int index, QObject* target, const MessageAction& action, const ErrorAction& error)
{
    return requestCMD(List{kPlaylist, QStringLiteral("delete"), index}, target, action, error);
}

List ZVPlayer::deleteTracks(const QList<int>& indexes, QObject* target, const MessageAction& action, const ErrorAction& error)
{
    // From the highest down, so each deletion leaves the indexes still to come in place.
    QList<int> order = indexes;
    std::sort(order.begin(), order.end(), std::greater<int>());
    // Works only on the sorted list, where equal indexes are neighbours. A repeated index would
    // otherwise delete a second track, the one that had moved up into the freed place: 2, 5, 2
    // becomes 5, 2.
    order.erase(std::unique(order.begin(), order.end()), order.end());
    List fragments;
    for (const int i : order)
        fragments.append(List{kPlaylist, QStringLiteral("delete"), i});
    // An empty selection sends nothing and comes back as a null list.
    return requestMultipleCMDs(fragments, target, action, FeedbackAction(), error);
}

int ZVPlayer::clearPlaylistWithTarget(QObject* target, const MessageAction& action, const ErrorAction& error)
{
    return requestCMD(List{kPlaylist, QStringLiteral("clear")}, target, action, error);
}

void ZVPlayer::playlistControl(const QString& mode, const QString& element)
{
    // Only a null element stops the command; an empty string that is not null is still sent.
    if (element.isNull())
        return;
    requestCMD(List{QStringLiteral("playlistcontrol"), QStringLiteral("cmd:") + mode, element});
}

void ZVPlayer::playlistControl(const QString& mode, const Dict& criterion)
{
    // Stops here because the word builder accepts a null criterion and would return the command
    // with no selection in it.
    if (criterion.isNull())
        return;
    requestCMD(playlistControlWords(mode, criterion));
}

// Mode "load" with the entry album_id 12 gives "playlistcontrol", "cmd:load", "album_id:12". A
// value containing spaces or colons stays inside its one word.
List ZVPlayer::playlistControlWords(const QString& mode, const Dict& criterion)
{
    List words{QStringLiteral("playlistcontrol"), QStringLiteral("cmd:") + mode};
    if (!criterion.isNull()) {
        for (const auto& [key, value] : criterion.entries())
            words.append(key + u':' + textForm(value));
    }
    return words;
}

void ZVPlayer::xmlControl(const QString& command, const QString& mode, const Value& itemID)
{
    if (itemID.isNull())
        return;
    requestCMD(List{command, kPlaylist, mode, QStringLiteral("item_id:") + textForm(itemID)});
}

void ZVPlayer::xmlControl(const QString& command, const QString& mode, const Value& itemID, const QString& search)
{
    if (itemID.isNull())
        return;
    requestCMD(List{command, kPlaylist, mode, QStringLiteral("item_id:") + textForm(itemID), QStringLiteral("search:") + search});
}

void ZVPlayer::playlistPlay(const QString& item)
{
    if (item.isNull())
        return;
    requestCMD(List{kPlaylist, QStringLiteral("play"), item});
}

void ZVPlayer::searchAction(int section, const QString& mode, const QString& search)
{
    static const char* const criteria[] = {"contributor.namesearch=", "album.titlesearch=", "genre.namesearch=", "track.titlesearch="};
    // These bounds must match the criteria table, which is indexed directly by the section.
    if (section < 0 || section > 3)
        return;
    // Section 1 with mode "load" and the text "blue" sends "playlist", "loadtracks",
    // "album.titlesearch=blue".
    requestCMD(List{kPlaylist, mode + QStringLiteral("tracks"), QString::fromLatin1(criteria[section]) + search});
}

// --- Rating ----------------------------------------------------------------------------------------------

int ZVPlayer::getTrackStatRating(const Value& trackID, QObject* target, const MessageAction& action)
{
    // Passes no error action, so the caller hears only of replies, not of a failed request.
    return requestCMD(List{QStringLiteral("trackstat"), QStringLiteral("getrating"), trackID}, target, action, ErrorAction());
}

void ZVPlayer::setTrackStatRating(int rating, const Value& trackID)
{
    // A rating that did not go out stays as the server has it.
    if (requestCMD(List{QStringLiteral("trackstat"), QStringLiteral("setrating"), trackID, rating}) < 0)
        return;
    // The new rating is shown as soon as the command is out, without waiting for the reply. The
    // comparison is in float because that is what rating() returns.
    if (float(rating) != this->rating())
        setValueForKey(QStringLiteral("rating"), double(rating));
}
