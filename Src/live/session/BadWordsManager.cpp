/*
 * Keeps the list of words that chat texts are checked against. The constructor starts it from the
 * stored server list or, failing that, from the built-in words; a later server reply replaces it
 * in memory and in the store, and the text check scans whichever list is current.
 */
#include "Src/live/session/BadWordsManager.h"

#include "Src/core/SharedInstance.h"
#include "Src/core/data/UserDataBasic.h"

std::shared_ptr<BadWordsManager> BadWordsManager::sharedInstance() {
  return SharedInstance<BadWordsManager>::get([] {
    auto manager = std::make_shared<BadWordsManager>();
    // The same object also fills the receiver slot, so code that knows only the interface updates
    // the list the chat reads.
    SharedInstance<BadWordsReceiver>::set(manager);
    return manager;
  });
}

BadWordsManager::BadWordsManager() {
  const foundation::Value stored = UserDataBasic::getObjectForKey(kDenyWordsArrayLocalKey);
  denyWordsArray_ = stored.isArray() ? wordsOf(stored) : builtInWords();
}

// Deployment data: terms of gambling, drugs, weapons, fraud and sex trade
// that room chat refuses until the server's list arrives.
const std::vector<std::string>& BadWordsManager::builtInWords() {
  static const std::vector<std::string> words = {
      "赌博", "毒品", "嫖娼", "卖淫", "枪支", "诈骗", "迷药", "网络赌", "六合彩", "百家乐",
      "老虎机", "赌球网", "买私彩", "代开票", "假发票", "办假证", "假文凭", "卖枪支", "买枪支", "仿真枪",
      "气枪店", "迷幻药", "摇头丸", "冰毒片", "海洛因", "大麻叶", "可卡因", "氯胺酮", "催情药", "迷情水",
      "听话水", "蒙汗药", "安眠药", "窃听器", "偷拍器", "针孔机", "监听器", "代孕网", "卖肾网", "买卖肾",
      "黑社会", "高利贷", "套路贷", "裸贷网", "刷单网", "传销网", "洗钱网", "黑客网", "盗号器", "木马网",
      "外挂网", "私服网", "色情网", "裸聊网", "约炮网", "援交网", "一夜情", "成人片", "黄色片", "三级片",
      "毛片网", "赌马网", "赌场网", "博彩网", "彩票网", "代考网", "替考网", "作弊器", "黄赌毒", "网络赌博",
      "网上赌场", "真人赌场", "在线博彩", "赌球网站", "六合彩网", "时时彩网", "私彩代购", "代办证件", "办理假证", "出售枪支",
      "自制炸药", "炸药配方", "出售毒品", "毒品交易", "大麻种子", "出售迷药", "迷奸药水", "出售窃听", "针孔摄像", "代孕中介",
      "器官买卖", "出售肾脏", "网络传销", "非法集资", "洗钱服务", "黑客攻击", "盗号软件", "出售外挂", "色情直播", "裸聊服务",
      "援交服务", "上门服务", "成人电影", "刷单兼职", "信用套现", "高额返利", "网络赌博网",
  };
  return words;
}

std::vector<std::string> BadWordsManager::wordsOf(const foundation::Value& list) {
  std::vector<std::string> words;
  for (const foundation::Value& entry : list.arrayValue()) {
    if (entry.isString() && !entry.stringValue().empty()) words.push_back(entry.stringValue());
  }
  return words;
}

void BadWordsManager::handleWhenGetBadWordsDic(const foundation::Value& reply) {
  const foundation::Value& deny = reply[kDenyKey];
  // Returning here leaves both memory and store as they were, so an empty reply can't clear the
  // list.
  if (!deny.isArray() || deny.count() == 0) return;
  denyWordsArray_ = wordsOf(deny);
  // The raw list is stored, unusable entries included; the constructor filters it again through
  // wordsOf.
  UserDataBasic::setObject(deny, kDenyWordsArrayLocalKey);
}

std::optional<std::string> BadWordsManager::handleCanSendWithSendText(const std::string& text) const {
  // List order decides, not position in the text: with the built-in words "网络赌博" returns "赌博", the
  // first entry, although "网络赌" starts earlier.
  for (const std::string& word : denyWordsArray_) {
    if (text.find(word) != std::string::npos) return word;
  }
  return std::nullopt;
}
